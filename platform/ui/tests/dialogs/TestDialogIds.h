#pragma once
// The ids of the dialogs the tests open (TestDialogs.dlg) and of their controls.
#define IDD_TEST_OPTIONS 100
#define IDD_TEST_MISSING_CLASS 101
#define IDD_TEST_HOST 102
#define IDD_TEST_PAGE 103
#define IDD_TEST_PLAIN 104
#define IDC_TEST_NAME 1001
#define IDC_TEST_KEEP 1002
#define IDC_TEST_SMALL 1003
#define IDC_TEST_LARGE 1004
#define IDC_TEST_FIRST 1011
#define IDC_TEST_SECOND 1012
#define IDC_TEST_PAGE_FIRST 1021
#define IDC_TEST_PAGE_SECOND 1022
