#pragma once
// The program's object map is filled once, at start-up (StartAutomation),
// before RegisterClassObjects.
void RKFillObjectMap();
