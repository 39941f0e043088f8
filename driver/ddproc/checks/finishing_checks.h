// The finishing and tray checks that the constraint engine and the popups of the user-interface
// procedure library ask, and the device-dependent part of DrvDeviceCapabilities. Each is a pure
// function of its arguments, the settings record and this library's model data; none changes a setting.
//
// The first argument of the page-bound checks is either the page's property-sheet page record or the
// settings record itself (the constraint engine passes the record it is checking); the record is told
// apart by its size and signature words.
#pragma once
#include "devoption.h"
#include "oemdev.h"
#include "win/types.h"

struct ModelData;
struct DeviceOptionRow;

#define DD_EXPORT DRVEXPORT

DD_EXPORT LONG WINAPI DDProc_Chk_AvailablePunch(const void* page, LONG, LONG, LONG, LONG trigger,
                                                const DeviceOptionRow* options);
DD_EXPORT LONG WINAPI DDProc_Chk_AvailableStaple(const void* page, LONG trigger, LONG, LONG previousOutPaper);
// The fifth argument (the media-list row the engine passes along) is not read.
DD_EXPORT LONG WINAPI DDProc_Chk_ChangeMessage_Staple(const void* page, LONG trigger, LONG previousPaper,
                                                      LONG previousOutPaper, LONG);
DD_EXPORT LONG WINAPI DDProc_Chk_ChangeMessage_Punch(const void* page, LONG trigger, LONG previousPaper,
                                                     LONG previousOutPaper);
DD_EXPORT LONG WINAPI DDProc_CheckStopEntryPaper(LONG weight, LONG source, LONG control, LONG kind, LONG* message,
                                                 LONG perfectBinding, LONG weightUnit);
DD_EXPORT LONG WINAPI DDProc_CheckPPSSettingChangeCBTray(LONG control);
DD_EXPORT LONG WINAPI DDProc_CheckStopPBCoverTray(const void* page, const void* perPageList, LONG tray, LONG kind,
                                                  LONG control, LONG* out1, LONG* out2, LONG* out3, LONG* out4,
                                                  LONG* out5, LONG* out6, LONG* out7, LONG* out8, LONG count,
                                                  LONG* first);
DD_EXPORT LONG WINAPI DDProc_lGetMaxCheckValue(const DeviceOptionRow* options, const DEVOPTION* values);
DD_EXPORT BOOL WINAPI DDProc_DeviceCapabilities(const ModelData* model, const DeviceOptionRow* options, const OEMDEV*,
                                                const DEVOPTION* devOption, WORD capability, void* output, LONG* count);
DD_EXPORT LONG WINAPI DDProc_FeatureNameItemTable(const void*, const void*, const void*, const void*);
DD_EXPORT LONG WINAPI DDProc_FeatureNameValuePtr(const void*, const void*, const void*, const void*);
DD_EXPORT LONG WINAPI SetChildInfo(const void*, const void*, const void*, const void*);

// The weight-unit variant of a base message number (698, 714, 702, 477, 680) for unit 1 to 10; the
// base number itself for unit 0, above 10, or a number that has no variants.
LONG WeightUnitMessage(LONG base, LONG unit);
