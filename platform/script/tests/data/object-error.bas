Option Explicit

Sub Main
    Dim result
    On Error Resume Next
    result = Probe.Fail(45001)
    Debug.Print Err.Number
    Debug.Print Err.Description
End Sub
