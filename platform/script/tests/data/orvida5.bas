'#Language "Orvida Basic"
' The application script: the database's events and the schedules.
Option Explicit

Sub Main

End Sub

Sub Database_Open()
    Output "open " & Application.Database.Name
End Sub

Sub Database_Close()
    Output "close"
End Sub

Sub Database_CategoryUpdated(Category, Flags)
    Output "updated " & Category.Name & " " & TypeName(Category) & " " & VarType(Category) & " " & VarType(Flags) & " " & Flags
End Sub

Sub Database_FileUpdated(File)
    Dim share
    share = 1 / 0
    Output "never"
End Sub

Sub Application_Scheduler(Name)
    Output "due " & Name
End Sub
