// Ids of the pictures and strings held here.
#define IDS_LIBRARY 1
#define IDB_MARK_DOWN 198
#define IDB_MARK_DOWN_MASK 199
#define IDB_MARK_RIGHT 202
#define IDB_MARK_RIGHT_MASK 203
#define IDB_MARK_UP 403
#define IDB_MARK_UP_MASK 404
#define IDB_MARK_DOWN_LEFT 405
#define IDB_MARK_DOWN_LEFT_MASK 406
#define IDB_HINT_LAMP 410
#define IDB_HINT_LAMP_MASK 411
