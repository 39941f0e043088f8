// Ids of the pictures and strings held here.
#define IDB_FRAME16 178
#define IDS_LIBRARY 1
