' Writes the page of the focused file for the HTML template panel.
Option Explicit

Sub HTMLRender(FocusedFile As File, SelectedFiles As Files, ByRef Result As String)
    Dim page As String
    page = "<html><body><h1>" & FocusedFile.Name & "</h1>"
    page = page & "<p>" & SelectedFiles.Count & " selected</p></body></html>"
    Result = page
End Sub
