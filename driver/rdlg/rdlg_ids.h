// Template ids of the pages and dialogs held here.
#define IDD_MYTAB 800
#define IDD_USER_SETTING 132
#define IDD_USER_SETTING_BOX 3356
#define IDD_WAIT_DIALOG 211
#define IDC_WAIT_ANIMATION 3166
#define IDC_WAIT_MESSAGE 3167
#define IDD_DEFAULT_PAPER 3151
#define IDD_DEFAULT_PAPER_TYPE2 3302
