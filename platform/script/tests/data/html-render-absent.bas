Option Explicit

Sub Render(FocusedFile As File, SelectedFiles As Files, ByRef Result As String)
    Result = FocusedFile.Name
End Sub
