Option Explicit

Sub HTMLRender(FocusedFile As File, SelectedFiles As Files, ByVal Result As String)
    Result = FocusedFile.Name
End Sub
