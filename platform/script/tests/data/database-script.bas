Sub Main

End Sub