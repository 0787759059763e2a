#pragma once
// The program's object map is filled at start-up (StartAutomation),
// before RegisterClassObjects; a second call adds nothing.
void RKFillObjectMap();
