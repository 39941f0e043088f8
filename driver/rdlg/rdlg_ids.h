// Template ids of the pages and dialogs held here.
#define IDD_MYTAB 800
