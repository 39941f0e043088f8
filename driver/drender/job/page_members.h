// The page-level settings members that a page's PageSettings and the working OEMDEV share, copied in
// either direction by one list.
#pragma once
#include <cstring>

// Copies a fixed list of page settings member by member from one record to the other, leaving
// members outside the list untouched. The two types are deduced separately, so one list serves
// both directions, and a listed member missing from either type stops the build. Neither pointer
// is checked; Rdr_FillPageParams tests its own before calling.
template <typename To, typename From>
void Rdr_CopyPageMembers(To* to, const From* from) {
    // Code and dimensions must travel together, or a paper code would be paired with another
    // paper's size.
    to->nPaperSize = from->nPaperSize;
    to->sizPaper = from->sizPaper;
    to->nOutPaperSize = from->nOutPaperSize;
    to->sizOutPaper = from->sizOutPaper;
    to->nMediaType = from->nMediaType;
    to->nDefaultSource = from->nDefaultSource;
    to->nOrientation = from->nOrientation;
    to->nScale = from->nScale;
    to->nBinding = from->nBinding;
    to->bBinding = from->bBinding;
    to->nBindingUp = from->nBindingUp;
    to->nBindingDown = from->nBindingDown;
    to->bNup = from->bNup;
    to->nNup = from->nNup;
    to->nDuplex = from->nDuplex;
    to->bRotate180 = from->bRotate180;
    to->nPageLayout = from->nPageLayout;
    to->bPageBorder = from->bPageBorder;
    to->bImgShift = from->bImgShift;
    to->bWmk = from->bWmk;
    to->wWmkListPos = from->wWmkListPos;
    // Copied as raw bytes, so the two WmkInfo members need the same layout; the count comes from
    // the destination, and the source must be at least that large.
    std::memcpy(&to->WmkInfo, &from->WmkInfo, sizeof to->WmkInfo);
    to->bHeadFooter = from->bHeadFooter;
    to->bNumbering = from->bNumbering;
    to->nNumberingType = from->nNumberingType;
    to->nNumberingDensity = from->nNumberingDensity;
    to->nNumberingColor = from->nNumberingColor;
    to->nNumberingMode = from->nNumberingMode;
    to->nNumberingStartNum = from->nNumberingStartNum;
    to->bDateStamp = from->bDateStamp;
    to->nDateStampType = from->nDateStampType;
    to->nDateStampMode = from->nDateStampMode;
    // Copied even when the switch is off, so no mode or start value of the earlier settings
    // lingers in the destination.
    to->bPageStamp = from->bPageStamp;
    to->nPageStampMode = from->nPageStampMode;
    to->nPageStampStartPage = from->nPageStampStartPage;
    to->nPageStampStartNum = from->nPageStampStartNum;
}
