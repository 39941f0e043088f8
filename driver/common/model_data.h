// The model data: what the printer model offers, read once per library from the model-data file
// "ZELTOR_D.ZPD" and only read afterwards. ModelData is shared between the libraries of one build
// (the user-interface procedure library hands its copy to the device-dependent library), so its
// layout is fixed: packed, 1,843 bytes in the 64-bit build, every offset checked in model_data.cpp.
//
// Most fields stand at odd offsets: read and write them as members, never through a pointer or a
// reference to a member. The option lists hang on the record; each is an array of records of one
// size ended by a record whose name is empty.
#pragma once
#include "win/types.h"

struct ZpdFile;

#define MODEL_DATA_SIZE_64 1843
#define MODEL_DATA_POINTERS 65
#define MODEL_DATA_SIZE (MODEL_DATA_SIZE_64 - MODEL_DATA_POINTERS * (8 - static_cast<int>(sizeof(void*))))

// Written into the head of every loaded option record (the lists noted otherwise leave it 0).
#define OPTION_ITEM_MARKER 32515

// Lines of each per-page settings list: the model's "PPS_LVEditLines" is kept within these.
#define PPS_LVEDITLINES_MIN 20
#define PPS_LVEDITLINES_MAX 256

#pragma pack(push, 1)

// The 48-byte head that every option record begins with.
#define OPTION_ITEM_HEAD \
    DWORD dwSize;        \
    CHAR szName[32];     \
    LONG nValue;         \
    LONG nValueHigh;     \
    WORD wMarker;        \
    WORD wReserved

// 144 bytes: name, value and a display text of 48 characters.
struct OptionItem {
    OPTION_ITEM_HEAD;
    WCHAR szText[48];
};

// 240 bytes: display text of 32 characters, parameter text at 112.
struct OptionParamItem {
    OPTION_ITEM_HEAD;
    WCHAR szText[32];
    CHAR szParam[128];
};

// 272 bytes: display text of 48 characters, parameter text at 144.
struct OptionWideParamItem {
    OPTION_ITEM_HEAD;
    WCHAR szText[48];
    CHAR szParam[128];
};

// 146 bytes (the copy-protect string and pattern lists): an option record, then whether the row stands
// for a string or pattern kept in the device and whether the device reported that one in use.
struct CopyProtectItem {
    OPTION_ITEM_HEAD;
    WCHAR szText[48];
    BYTE bMachine;
    BYTE bPresent;
};

// 288 bytes (the staple and hole-punch lists): as OptionParamItem, then 48 bytes that the list loader
// leaves 0: the replacement columns of ApplyBuiltInFinishingPositions.
struct FinishingItem {
    OPTION_ITEM_HEAD;
    WCHAR szText[32];
    CHAR szParam[128];
    BYTE reserved[48];
};

// 304 bytes (the output-order list): display text of 64 characters, parameter text at 176.
struct OutputOrderItem {
    OPTION_ITEM_HEAD;
    WCHAR szText[64];
    CHAR szParam[128];
};

// 256 bytes (the input-tray list): as OptionParamItem, then 16 bytes left 0.
struct InTrayItem {
    OPTION_ITEM_HEAD;
    WCHAR szText[32];
    CHAR szParam[128];
    BYTE reserved[16];
};

// One paper of the model's paper table ("PaperSize"), 1,684 bytes; nValue is the paper code.
// Sizes and margins are in 0.1 mm.
struct PaperSizeRecord {
    OPTION_ITEM_HEAD;
    WCHAR szText[48];
    WCHAR szTextCopy[48];
    WCHAR szText2[48];  // second display text
    WCHAR szText2Copy[48];
    CHAR szParam[128];     // the item's parameter text up to its first comma
    CHAR szParamTail[32];  // ... and after it (each the whole text when it has no comma)
    LONG nWidth;
    LONG nLength;
    DWORD dwFeedCount;
    BYTE FeedBlocks[72];  // 6 x 12 bytes, when dwFeedCount is not 0
    DWORD dwSwitch;
    LONG SwitchWords[2];  // when dwSwitch is set
    LONG Margins[4];      // imageable area: left, top, right, bottom, when dwAreaSwitch is set
    BYTE Block[120];      // 6 x 20 bytes, when dwBlockSwitch is set
    LONG Words[4];        // when dwWordsSwitch is set
    DWORD dwAreaSwitch;
    DWORD dwBlockSwitch;
    DWORD dwWordsSwitch;
    LONG nFeedDirection;  // read by the feed-direction rules
    LONG FeedWords[2];
    DWORD dwLink;         // 1 when the link (held paper) below is complete
    CHAR szLinkName[32];  // the paper this one holds
    LONG LinkWords[3];    // held page width, length and a third word
    CHAR szLinkText[128];
    CHAR szLinkTextHead[64];  // szLinkText up to its first comma
    CHAR szLinkTextTail[64];  // ... and after it
    DWORD dwLinkFeedCount;
    BYTE LinkFeedBlocks[72];
    DWORD Countries[47];  // country codes for which this is the default paper, ended by 0
    DWORD dwAlt;          // 1 when the second alternative below is complete
    CHAR szAltName[32];
    LONG AltWords[3];
    DWORD dwAltFeedCount;
    BYTE AltFeedBlocks[72];
    CHAR szAltText[128];
};

// One output paper ("OutPaperSize"), 444 bytes; nValue is the output-paper code.
struct OutputPaperRecord {
    OPTION_ITEM_HEAD;
    WCHAR szText[48];
    WCHAR szTextCopy[48];
    WCHAR szText2[48];
    WCHAR szText2Copy[48];
    LONG Words[3];
};

// One resolution ("Resolution"), 120 bytes; nValue is its index in the list.
struct ResolutionRecord {
    OPTION_ITEM_HEAD;
    WCHAR szText[32];
    SHORT nResoH;
    SHORT nResoV;
    SHORT nResoHV;
    SHORT nBitsPixel;  // 1 or 24
};

// One tab-paper size ("TabPaperPaperSize"), 156 bytes: sheet size and tab offset in 0.1 mm.
struct TabPaperSizeRecord {
    OPTION_ITEM_HEAD;
    WCHAR szText[48];
    LONG nWidth;
    LONG nLength;
    LONG nTabOffset;
};

// One collation option ("Collate"), 180 bytes, without display text.
struct CollationRecord {
    OPTION_ITEM_HEAD;
    DWORD dwWord;
    CHAR szParam1[64];  // first and second half of the item's parameter text
    CHAR szParam2[64];
};

// The weight units of the media-weight records, in the order of their texts.
#define MEDIA_WEIGHT_UNITS 11

// One media weight ("MediaWeight"), 1,648 bytes: the option name with each unit's suffix.
struct MediaWeightRecord {
    OPTION_ITEM_HEAD;
    WCHAR szText[32];
    CHAR szUnitNames[MEDIA_WEIGHT_UNITS][128];
    CHAR szParam[128];
};

// One tray of the tray media list ("MediaTypeList_Tray"), 112 bytes.
struct TrayMediaRecord {
    OPTION_ITEM_HEAD;
    WCHAR szText[32];
};

// One perfect-binding cover size ("PBCoverSize"), 344 bytes; nValue and nCode hold the code.
struct CoverSizeRecord {
    OPTION_ITEM_HEAD;
    WCHAR szText[72];
    WCHAR szTextCopy[64];
    SHORT nCode;
    BYTE reserved[22];
};

// Machine information ("MachineInfo"): groups of name/value entries.
struct MachineInfoEntry {
    CHAR szName[32];
    CHAR szValue[128];
};

struct MachineInfoGroup {
    CHAR szName[32];
    DWORD dwCount;  // entries plus one (the last is empty)
    MachineInfoEntry* pEntries;
};

// The block behind ModelData offset 1475: no loader fills it, the release frees what it holds.
struct ModelExtraBlock {
    WORD wReserved;
    void* pFirst;
    WORD wReserved2;
    void* pSecond;
};

// A row of the built-in paper-source table.
#define PAPER_SOURCE_ROWS 21
#define PAPER_SOURCE_LISTS 8
struct PaperSourceRow {
    CHAR szName[32];
    SHORT nSource;                             // the DEVMODE paper-source code
    SHORT nTray;                               // tray number of the perfect-binding cover tray list
    CHAR szParam[128];                         // filled by "ALL_InTray"
    CHAR szListNames[PAPER_SOURCE_LISTS][32];  // the source's option name in each tray list
};

// The model data record. Offsets are those of the 64-bit build.
struct ModelData {
    LONG SeparatePagePrint;                          // 0
    LONG SeparatePagePrintDriver;                    // 4
    LONG Separator_HostName;                         // 8
    LONG Separator_AccessNum;                        // 12
    LONG OHP_Interleave;                             // 16
    LONG OHP_Interleave_op;                          // 20
    LONG Dlg_ColorAdjust;                            // 24
    LONG Dlg_ColorAdjustType;                        // 28
    LONG Fixed32;                                    // 32
    LONG ColorSeparation;                            // 36
    LONG TonerSave;                                  // 40
    LONG Point4Character;                            // 44
    LONG DiminBarcode;                               // 48
    LONG ImageCompression;                           // 52
    LONG QualityOption;                              // 56
    LONG Dnst_TonerSave;                             // 60
    LONG Dnst_DraftPrint;                            // 64
    LONG Smoothing;                                  // 68
    LONG Smoothing_op;                               // 72
    LONG Thinning;                                   // 76
    LONG Thinning_op;                                // 80
    LONG EdgeType;                                   // 84
    LONG EdgeType_op;                                // 88
    LONG Pattern;                                    // 92
    LONG ColorProfileSource;                         // 96
    LONG ColorAdjustIccProf;                         // 100
    LONG Dlg_ColorSetting;                           // 104
    LONG ColorSetting_DLMgr;                         // 108
    LONG ColorSetting_MngProf;                       // 112
    LONG ColAdj_DLMgr;                               // 116
    LONG ColAdj_MngProf;                             // 120
    LONG Fixed124;                                   // 124
    LONG ColorProfile_FileName;                      // 128
    LONG PaperOption1;                               // 132
    LONG PaperOption2;                               // 136
    LONG SetCustomPaper_Device;                      // 140
    LONG DefMediaType_DocPaper1;                     // 144
    LONG DefMediaType_DocPaper2;                     // 148
    LONG DefMediaType_Finish;                        // 152
    LONG DefMediaType_Cover;                         // 156
    LONG DefMediaType_WaterMark;                     // 160
    LONG DefMediaType_Quality;                       // 164
    LONG OffsetSetting;                              // 168
    LONG Poster;                                     // 172
    LONG PerPageSetting;                             // 176
    LONG PICover;                                    // 180
    LONG PICover_InsertPage;                         // 184
    LONG MediaTypeDetail;                            // 188
    LONG MediaWeight;                                // 192
    LONG MediaColor;                                 // 196
    LONG MediaPrePunched;                            // 200
    LONG JobOffset;                                  // 204
    LONG BoxSave;                                    // 208
    LONG Engine2in1;                                 // 212
    LONG Chapter;                                    // 216
    LONG ChapterMaxCnt;                              // 220
    LONG BookletPrint;                               // 224
    LONG BindingEdge;                                // 228
    LONG BindingShift;                               // 232
    LONG ImageShift;                                 // 236
    LONG ImageShift_SwitchSetup;                     // 240
    LONG ImgShiftMFP_FrontO;                         // 244
    LONG ImgShiftMFP_BackO;                          // 248
    LONG ImgShiftMFP_BackI;                          // 252
    LONG ImageShiftType;                             // 256
    LONG Staple;                                     // 260
    LONG StapleWidth;                                // 264
    LONG HolePunch;                                  // 268
    LONG CenterStaple;                               // 272
    LONG CenterErase;                                // 276
    LONG Folding;                                    // 280
    LONG AdhesiveBind;                               // 284
    LONG Trim;                                       // 288
    LONG DivideOutput;                               // 292
    LONG OutputTray;                                 // 296
    LONG OutputOrder;                                // 300
    LONG PileMode;                                   // 304
    LONG Tandem;                                     // 308
    LONG RingBinding;                                // 312
    LONG PerfectBinding;                             // 316
    LONG TABImageShift;                              // 320
    LONG PBCoverSize;                                // 324
    LONG PaperArrangement;                           // 328
    LONG BookletCentering;                           // 332
    LONG PPS_PaperSrc;                               // 336
    LONG PPS_MediaType;                              // 340
    LONG PPS_Staple;                                 // 344
    LONG PPS_StapleWidth;                            // 348
    LONG PPS_FinishStapling;                         // 352
    LONG PPS_HolePunch;                              // 356
    LONG PPS_TabPaper;                               // 360
    LONG PPS_TabPosition;                            // 364
    LONG PPS_TabPaperSetting;                        // 368
    LONG Dlg_MediaType_DevStatus;                    // 372
    LONG PPS_InsertPage;                             // 376
    LONG PPS_EntryPaperName;                         // 380
    LONG FeedDirection;                              // 384
    LONG PPS_FeedDirection;                          // 388
    LONG PPS_PunchSetting;                           // 392
    LONG PPS_StapleSetting;                          // 396
    LONG PPS_TabTextColor;                           // 400
    LONG FCover_PaperProfile;                        // 404
    LONG BCover_PaperProfile;                        // 408
    LONG PPS_OutPaperSize;                           // 412
    LONG PPS_PaperProfile;                           // 416
    LONG Overlay_DlgType;                            // 420
    LONG SoftOverlay_DlgType;                        // 424
    LONG Overlay_Shared;                             // 428
    LONG PrinterOverlay_DLMgr;                       // 432
    LONG HeaderFooter;                               // 436
    LONG NumberDlg_Type;                             // 440
    LONG NumberDlg_Color;                            // 444
    LONG CopyProtect;                                // 448
    LONG CopyProtect_DlgTypeDriver;                  // 452
    LONG Overlay;                                    // 456
    LONG PrinterOverlay_MgrType;                     // 460
    LONG PrinterOverlay_FileName;                    // 464
    LONG DateTimePage;                               // 468
    LONG HeaderFooterNumber_HeaderFooter;            // 472
    LONG HeaderFooterNumber_Number;                  // 476
    LONG CopyProtect_DlgType;                        // 480
    LONG DateTimePage_DlgType;                       // 484
    LONG HeaderFooter_DlgType;                       // 488
    LONG DateTimeFont;                               // 492
    LONG DateTimeFontSize;                           // 496
    LONG DPE_PN_ChapterNum;                          // 500
    LONG DPE_PN_Font;                                // 504
    LONG DPE_PN_FontSize;                            // 508
    LONG PageNumberType;                             // 512
    LONG HeaderPosition;                             // 516
    LONG FooterPosition;                             // 520
    LONG CropMark;                                   // 524
    LONG PrintWithBlack;                             // 528
    LONG AutoTrapping;                               // 532
    LONG BlackOverPrint;                             // 536
    LONG BlackOverPrint_op;                          // 540
    LONG SelectColor2Color;                          // 544
    LONG GlossyMode;                                 // 548
    LONG EMFSpool;                                   // 552
    LONG UserAuthentication;                         // 556
    LONG AccountTrack;                               // 560
    LONG PaperSourceTraySetting;                     // 564
    LONG PrintPosition;                              // 568
    LONG VLoomWebConnect;                            // 572
    LONG VLoomDataAdmin;                             // 576
    LONG VLoomPrnComplete;                           // 580
    LONG FirstSheetAll;                              // 584
    LONG HardSecurityMode;                           // 588
    LONG UserData;                                   // 592
    LONG OutputMethodPreserve;                       // 596
    LONG ExcelJobCtrl;                               // 600
    LONG RectOutMode;                                // 604
    LONG EntryPaperName;                             // 608
    LONG Fixed612;                                   // 612
    LONG ChkBlankRatio;                              // 616
    LONG AutoAcquireCustomPaper;                     // 620
    LONG EncryptionKey;                              // 624
    LONG FixSecurePrint;                             // 628
    LONG PopupUserSettingDlg;                        // 632
    LONG FixUserNamePassword;                        // 636
    WORD FixUserNamePasswordTargetAuth;              // 640
    LONG SecurePrintModeChoice;                      // 642
    LONG MediaTypeInfo;                              // 646
    LONG MediaType_WeightUnit;                       // 650
    LONG Paper_L_LargerThan_W;                       // 654
    LONG VerifyAuthentic;                            // 658
    LONG UserAuthentication_M;                       // 662
    LONG ColAdj_Smoothing;                           // 666
    LONG CustomPaperType;                            // 670
    LONG ConfirmFaxNumber;                           // 674
    LONG SaveBlankPaper;                             // 678
    LONG Fixed682;                                   // 682
    LONG ImageShiftPrint;                            // 686
    LONG FCoverPrint;                                // 690
    LONG BCoverPrint;                                // 694
    LONG OHPPrint;                                   // 698
    LONG AuthenticationServerSetting;                // 702
    LONG AuthenticationVerify;                       // 706
    LONG PublicUserAuthentication;                   // 710
    LONG UserAuthentication2;                        // 714
    LONG AccountTrackSetting;                        // 718
    LONG MultiDepartmentMng;                         // 722
    LONG EmailNotify;                                // 726
    LONG TreeDomainName;                             // 730
    LONG ExpenseCode;                                // 734
    LONG ExpenseCodePassword;                        // 738
    LONG Watermark_DrawType;                         // 742
    LONG Dlg_MediaType;                              // 746
    LONG InterimAuthenticSetting;                    // 750
    LONG QZPJLVer;                                   // 754
    LONG PPS_LVEditLines;                            // 758
    LONG UseDeviceLinkProfile;                       // 762
    BYTE Reserved766;                                // 766
    BYTE MyTab_Open;                                 // 767
    BYTE MyTab_Open_User;                            // 768
    BYTE MyTab_Open_Client;                          // 769
    BYTE MyTab_Edit;                                 // 770
    BYTE MyTab_Edit_User;                            // 771
    BYTE MyTab_Edit_Client;                          // 772
    LONG MyTab_Management;                           // 773
    BYTE MyTab_OpenGiven;                            // 777
    BYTE MyTab_Open_UserGiven;                       // 778
    BYTE MyTab_Open_ClientGiven;                     // 779
    LONG JobRetention;                               // 780
    LONG Collate;                                    // 784
    LONG AddDevInfoToRec;                            // 788
    LONG SelectColorUI;                              // 792
    LONG FullBleed;                                  // 796
    LONG Dlg_EasySet;                                // 800
    LONG UseLongLengthPaper;                         // 804
    LONG UseLargeCustomPaper;                        // 808
    LONG SnmpSetting;                                // 812
    LONG QRVXDriverUserPassword;                     // 816
    LONG WatermarkColor;                             // 820
    LONG Fixed824;                                   // 824
    LONG DateTimePageColor;                          // 828
    LONG Fixed832;                                   // 832
    LONG Fixed836;                                   // 836
    LONG OverlayInfoColor;                           // 840
    LONG EntryPaperType;                             // 844
    LONG Rotate180;                                  // 848
    LONG MediaPaperProfile;                          // 852
    LONG Dlg_DefaultMediaType;                       // 856
    LONG DeviceCustomPaperDlgOpen;                   // 860
    LONG DAPI_PrintSupport;                          // 864
    LONG Fixed868;                                   // 868
    LONG Fixed872;                                   // 872
    WORD Copies_Max;                                 // 876
    WORD Copies_Min;                                 // 878
    WORD UserPaper_Width_Min;                        // 880
    WORD UserPaper_Width_Max;                        // 882
    WORD UserPaper_Length_Min;                       // 884
    WORD UserPaper_Length_Max;                       // 886
    WORD PB_UserPaper_Width_Min;                     // 888
    WORD PB_UserPaper_Width_Max;                     // 890
    WORD PB_UserPaper_Length_Min;                    // 892
    WORD PB_UserPaper_Length_Max;                    // 894
    WORD UserLongLengthPaper_Width_Min;              // 896
    WORD UserLongLengthPaper_Width_Max;              // 898
    WORD UserLongLengthPaper_Length_Min;             // 900
    WORD UserLongLengthPaper_Length_Max;             // 902
    WORD UserLargePaper_Width_Min;                   // 904
    WORD UserLargePaper_Width_Max;                   // 906
    WORD UserLargePaper_Length_Min;                  // 908
    WORD UserLargePaper_Length_Max;                  // 910
    WORD NME_StartNumber_Max;                        // 912
    WORD NME_StartNumber_Min;                        // 914
    LONG PrintRatePPM;                               // 916
    LONG PrintRate;                                  // 920
    BYTE PrintRateUnit;                              // 924
    LONG PrintableWidth;                             // 925
    LONG DevInfo_Staple;                             // 929
    LONG ColorDevice;                                // 933
    WORD PDLType_Major;                              // 937
    WORD PDLType_Minor;                              // 939
    BYTE MachineEncryption;                          // 941
    LONG MachineInfoCount;                           // 942
    MachineInfoGroup* pMachineInfo;                  // 946
    BYTE dmColor;                                    // 954
    LONG FigureType;                                 // 955
    PaperSizeRecord* pPaperSize;                     // 959
    LONG UserPaper_MinWidth;                         // 967
    LONG UserPaper_MaxWidth;                         // 971
    LONG UserPaper_MinLength;                        // 975
    LONG UserPaper_MaxLength;                        // 979
    LONG UserPaper_Area[4];                          // 983
    BYTE UserPaper_Block[120];                       // 999
    LONG UserPaper_Words[4];                         // 1119
    OutputPaperRecord* pOutPaperSize;                // 1135
    OptionParamItem* pMediaType;                     // 1143
    InTrayItem* pInTray;                             // 1151
    OptionWideParamItem* pOutputTray;                // 1159
    OptionItem* pMediaType_WeightUnitDev;            // 1167
    OptionItem* pMediaType_WeightUnitDoc;            // 1175
    MediaWeightRecord* pMediaWeight;                 // 1183
    OptionParamItem* pMediaColor;                    // 1191
    ResolutionRecord* pResolution;                   // 1199
    LONG Fixed1207;                                  // 1207
    LONG Country;                                    // 1211
    LONG ExcelJobCtrlDefault;                        // 1215
    OptionWideParamItem* pStapleWidth;               // 1219
    OptionWideParamItem* pPerPageListStapleWidth;    // 1227
    OptionParamItem* pCombination;                   // 1235
    OptionWideParamItem* pFolding;                   // 1243
    FinishingItem* pHolePunch;                       // 1251
    OutputOrderItem* pOutputOrder;                   // 1259
    OptionParamItem* pPerPageListPrintType;          // 1267
    OptionParamItem* pPerPageListOutPaperSize;       // 1275
    OptionParamItem* pMediaPrePunched;               // 1283
    FinishingItem* pStaple;                          // 1291
    OptionParamItem* pPerPageListStaple;             // 1299
    CoverSizeRecord* pPBCoverSize;                   // 1307
    OptionWideParamItem* pOutputMethod;              // 1315
    OptionItem* pJobRetention;                       // 1323
    OptionWideParamItem* pOvlForm_Location;          // 1331
    OptionWideParamItem* pProf_Location;             // 1339
    OptionItem* pFCoverTray;                         // 1347
    OptionItem* pBCoverTray;                         // 1355
    OptionItem* pSeparatePageTray;                   // 1363
    OptionItem* pOHPIntTray;                         // 1371
    OptionItem* pPIFrontCover;                       // 1379
    OptionItem* pPIBackCover;                        // 1387
    OptionItem* pPerPageListPaperSrc;                // 1395
    TabPaperSizeRecord* pTabPaperPaperSize;          // 1403
    CollationRecord* pCollate;                       // 1411
    OptionWideParamItem* pOHP_Interleave;            // 1419
    OptionWideParamItem* pPaperArrangement;          // 1427
    TrayMediaRecord* pMediaTypeList_Tray;            // 1435
    OptionItem* pNME_Density;                        // 1443
    OptionItem* pSmoothing_op;                       // 1451
    OptionItem* pThinning_op;                        // 1459
    OptionItem* pBindingEdge_MFP;                    // 1467
    ModelExtraBlock* pUnusedBlock;                   // 1475
    LONG Dnst_Density_Max;                           // 1483
    LONG Dnst_Density_Min;                           // 1487
    LONG ColAdj_Brightness_Max;                      // 1491
    LONG ColAdj_Brightness_Min;                      // 1495
    LONG ColAdj_Contrast_Max;                        // 1499
    LONG ColAdj_Contrast_Min;                        // 1503
    LONG Zoom_Max;                                   // 1507
    LONG Zoom_Min;                                   // 1511
    OptionItem* pDoubleSides;                        // 1515
    LONG DPE_PageNumStartPage_Max;                   // 1523
    LONG DPE_PageNumStartPage_Min;                   // 1527
    LONG DPE_PageNumStartNum_Max;                    // 1531
    LONG DPE_PageNumStartNum_Min;                    // 1535
    LONG DPE_PN_ChapterNumMax;                       // 1539
    LONG DPE_PN_ChapterNumMin;                       // 1543
    LONG CM_CornerLength_Max;                        // 1547
    LONG CM_CornerLength_Min;                        // 1551
    LONG CM_OffsetX_Max;                             // 1555
    LONG CM_OffsetX_Min;                             // 1559
    LONG CM_OffsetY_Max;                             // 1563
    LONG CM_OffsetY_Min;                             // 1567
    OptionItem* pSelectColor;                        // 1571
    void* pUnused1579;                               // 1579
    LONG ThinningArea;                               // 1587
    OptionItem* pThinningArea;                       // 1591
    LONG CPE_StartNumber_Max;                        // 1599
    LONG CPE_StartNumber_Min;                        // 1603
    LONG PIFInsertPage_Max;                          // 1607
    LONG PIFInsertPage_Min;                          // 1611
    LONG PIBInsertPage_Max;                          // 1615
    LONG PIBInsertPage_Min;                          // 1619
    LONG PBCoverGlossyMode;                          // 1623
    OptionWideParamItem* pPBCoverTray;               // 1627
    OptionWideParamItem* pFeedDirection;             // 1635
    OptionWideParamItem* pPerPageListFeedDirection;  // 1643
    LONG FullBleed_PostCard;                         // 1651
    LONG Outline;                                    // 1655
    OptionItem* pOutlineArea;                        // 1659
    OptionItem* pPrintPosition;                      // 1667
    LONG Chapter_Max;                                // 1675
    LONG PPS_GlossyMode;                             // 1679
    LONG PerPageNumber_Max;                          // 1683
    LONG PerPageNumber_Min;                          // 1687
    LONG PerPageListPIInsert_Max;                    // 1691
    LONG PerPageListPIInsert_Min;                    // 1695
    LONG PerPageListCaptionSize_Max;                 // 1699
    LONG PerPageListCaptionSize_Min;                 // 1703
    OptionParamItem* pPerPageListGlossyMode;         // 1707
    OptionItem* pFCover;                             // 1715
    OptionItem* pBCover;                             // 1723
    LONG TabPaperEjection;                           // 1731
    LONG SecurePrintId;                              // 1735
    LONG HDDSave;                                    // 1739
    LONG PopupDocNameDlg;                            // 1743
    OptionWideParamItem* pHDDSave;                   // 1747
    LONG FullBleedDepend;                            // 1755
    OptionItem* pRGBConversion;                      // 1759
    OptionItem* pRGBRender_Image;                    // 1767
    OptionItem* pRGBRender_Graph;                    // 1775
    OptionItem* pRGBRender_Text;                     // 1783
    OptionItem* pColAdj_ScrImage;                    // 1791
    OptionItem* pColAdj_ScrTextGraph;                // 1799
    LONG PrintPositionDepend;                        // 1807
    OptionItem* pZoomAuto;                           // 1811
    LONG EntryColorConf;                             // 1819
    LONG CCD_RGBDevLink;                             // 1823
    OptionItem* pColAdj_ColConf;                     // 1827
    LONG SNMP_MIBResend;                             // 1835
    LONG SNMP_MIBResendTime;                         // 1839
};

#pragma pack(pop)

#undef OPTION_ITEM_HEAD

static_assert(sizeof(OptionItem) == 144 && sizeof(OptionParamItem) == 240 && sizeof(OptionWideParamItem) == 272 &&
              sizeof(FinishingItem) == 288 && sizeof(OutputOrderItem) == 304 && sizeof(InTrayItem) == 256);
static_assert(sizeof(CopyProtectItem) == 146 && offsetof(CopyProtectItem, bMachine) == 144 &&
              offsetof(CopyProtectItem, bPresent) == 145);
static_assert(sizeof(PaperSizeRecord) == 1684 && sizeof(OutputPaperRecord) == 444 && sizeof(ResolutionRecord) == 120 &&
              sizeof(TabPaperSizeRecord) == 156 && sizeof(CollationRecord) == 180 &&
              sizeof(MediaWeightRecord) == 1648 && sizeof(TrayMediaRecord) == 112 && sizeof(CoverSizeRecord) == 344);
static_assert(sizeof(MachineInfoEntry) == 160 && sizeof(MachineInfoGroup) == (sizeof(void*) == 8 ? 44 : 40));
static_assert(sizeof(PaperSourceRow) == 420);
static_assert(sizeof(ModelData) == MODEL_DATA_SIZE);

// The paper-source table: PAPER_SOURCE_ROWS rows and an empty end row. Compiled in; each load of the
// model data starts it from the compiled image and lets "ALL_InTray" change its numbers and texts.
extern PaperSourceRow PaperSourceTable[PAPER_SOURCE_ROWS + 1];

// Builds the model data from the open model-data file; null when the record cannot be allocated.
// A missing or damaged key leaves its fields at their built-in values and its list empty.
ModelData* LoadFeatureOptionLists(ZpdFile* file);
// Releases every list, the machine information and the record itself.
void FreeFeatureOptionLists(ModelData* model);
// The replacement columns (bytes 240 to 287) of the "Staple" and "HolePunch" rows that carry the
// names of the built-in finishing tables (compared with case), for the binding positions 15, 16 and
// 17; a four-edge binding model ("BindingEdge" "4Bind") keeps what the file gave. The user-interface
// procedure library's loader calls it once, right after it has built its model data and defaults.
void ApplyBuiltInFinishingPositions(ModelData* model);
// The mark (first word of the group) of the built-in staple or punch position named exactly so, for
// the binding position 15, 16 or 17; -1 when the name is not in the table or the position is another.
LONG BuiltInFinishingMark(BOOL punch, const char* name, LONG binding);

// The three passes over "FeatureSetting"; each writes its defaults first, even without the key.
void LoadFeatureSettings(ZpdFile* file, ModelData* model);
void LoadFeatureUISettings(ZpdFile* file, ModelData* model);
void LoadMyTabSettings(ZpdFile* file, ModelData* model);

// n when text is "TYPE%d" with n from 1 to 255 (whole text, case-blind), else 0.
int ParseTypeNumber(LPCSTR text);
// 1 and {maximum, minimum, default} of the key's range record; 0 and {0, 0, 0} when absent.
BOOL LoadRangeByName(ZpdFile* file, LPCSTR key, LONG result[3]);

// Tray lists of LoadTrayOptionList, by selector.
#define TRAY_LIST_FCOVER 1
#define TRAY_LIST_BCOVER 2
#define TRAY_LIST_SEPARATE_PAGE 4
#define TRAY_LIST_OHP_INTERLEAVE 8
#define TRAY_LIST_PI_FRONT_COVER 16
#define TRAY_LIST_PI_BACK_COVER 32
#define TRAY_LIST_PER_PAGE 64
void LoadTrayOptionList(ZpdFile* file, ModelData* model, LPCSTR key, DWORD selector);

// 1 and the paper-source number of the row whose column for key (one of the seven tray lists)
// holds option; 0, result untouched, otherwise.
BOOL LookupTraySource(LPCSTR key, LPCSTR option, LONG* result);
