#pragma once
// The wheel's system setting that SystemParametersInfoW (ui/WinUser.h)
// answers: SPI_GETWHEELSCROLLLINES fills a UINT with 3, Windows' default
// number of lines a notch scrolls; the desktops keep no such setting that
// programs share.
#define SPI_GETWHEELSCROLLLINES 0x0068
