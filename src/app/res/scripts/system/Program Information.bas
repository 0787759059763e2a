'#Language "Orvida Basic"
Option Explicit

' The program's version, the user and the computer, for a support request.
Sub Main
  Dim text As String
  text = "Version: " & Version & vbCrLf & "User: " & UserName & vbCrLf & "Computer: " & ComputerName
  ClipboardCopy text
  TaskDialog "Program information", text & vbCrLf & vbCrLf & "The text is on the clipboard."
End Sub
