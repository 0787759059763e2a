Option Explicit

Sub Main
    Dim d, k, c, item
    Set d = CreateObject("Orvida.RKDictionary")
    d.Add "one", 1
    d.Add "two", 2
    d("three") = 3
    Debug.Print d.Count; " "; d.Exists("two"); " "; d.Exists("four"); " "; d("two")
    For Each k In d
        Debug.Print k; "="; d(k)
    Next
    Set c = CreateObject("Orvida.RKCollection.1")
    c.Add "x"
    c.Add 42
    For Each item In c
        Debug.Print item
    Next
    Debug.Print c.Count; " "; c(2); " "; TypeName(CreateObject("orvida.rkdictionary.1"))
    On Error Resume Next
    d.Add "one", 5
    Debug.Print Err.Number; " "; Err.Description
    Err.Clear
    Set c = CreateObject("Orvida.Probe")
    Debug.Print Err.Number; " "; Err.Description
End Sub
