// Ids of the test script, as a dialog editor would write them.
#define IDD_MAIN 100
#define IDD_SMALL 101
#define IDM_MAIN 300
#define IDM_EX 301
#define IDB_PIC 400
#define IDI_APP 500
#define IDC_HAND 600

#define IDC_LEFT 1001
#define IDC_RIGHT 1002
#define IDC_PUSH 1003
#define IDC_EDIT 1004
#define IDC_COMBO 1005
#define IDC_LIST 1006
#define IDC_GROUP 1007
#define IDC_CHECK 1008
#define IDC_AUTOCHECK 1009
#define IDC_RADIO 1010
#define IDC_AUTORADIO 1011
#define IDC_SCROLL 1012
#define IDC_ICON 1013
#define IDC_SLIDER 1014
// Comes to 1015, so whatever reads the script must work out the sum; the dialog test expects that
// id.
#define IDC_BTNCLS (IDC_LEFT + 14)

#ifdef NOT_DEFINED_ANYWHERE
#define IDS_HELLO 9999
#else
#define IDS_HELLO 1
#endif
#define IDS_QUOTE 2
#define IDS_EMPTYSLOT 3
// Strings lie in blocks of sixteen: 17 / 16 + 1 puts this one in block 2, slot 1.
#define IDS_SECOND 17
