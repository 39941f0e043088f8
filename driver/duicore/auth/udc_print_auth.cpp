// Print-time authentication and popups: the user or department login (or the middle server's) checked
// with the device, the secure-print popup, the job file name and the blank-page question of a held
// job. The dialogs and the device exchanges are exports of the procedure library; each step works on a
// copy of the job's device record and sends what changed back to the rendering core.
//
// A job that needs authentication does not go on without it: when the library, the login dialog or the
// device check it needs is missing, the step answers UDU_STEP_UNAVAILABLE and the job fails, unless the
// model lets a public user print ("PublicUserAuthentication").
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "bidi_entry_points.h"
#include "model_data.h"
#include "qrvx_com_block.h"
#include "udc_auth_messages.h"
#include "settings_records.h"
#include "udc_address.h"
#include "print_popup_blocks.h"
#include "udc_events.h"
#include "udc_job_dc.h"
#include "udc_user_store.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/user.h"

namespace {

// The authentication kind of the capability the web-service block caches; false when it holds none.
bool KindOfCapability(const void* webBlock, DWORD* kind) {
    const auto* block = static_cast<const QrvxComBlock*>(webBlock);
    if (!block || !block->bCapabilityCached) return false;
    *kind = 0;
    // The texts compare byte for byte with their terminating zero.
    const BYTE* type = block->byCapability + QRVX_AUTH_TYPE_AT;
    // The numbers are on the same scale as the stored authentication type, where 4 stands for the
    // middle server. An unknown text leaves kind at 0 although the function returns true.
    static const struct {
        const char* text;
        DWORD kind;
    } kinds[] = {{"None", 1}, {"Server", 2}, {"Device", 3}, {"MiddleServer", 4}};
    for (const auto& k : kinds)
        if (std::memcmp(type, k.text, std::strlen(k.text) + 1) == 0) *kind = k.kind;
    return true;
}

// A popup's export called with its block; a missing one counts as cancelled.
template <typename Proc, typename Block>
LONG Popup(const UduStepLibrary& library, LPCSTR name, Block* block) {
    auto popup = reinterpret_cast<Proc>(library.Proc(name));
    return popup ? popup(block) : UDU_STEP_CANCEL;
}

// Resets the user type in the job's record and in the stored settings together, so the two do not
// disagree.
void ClearUserType(HANDLE printer, OEMDEV* oem) {
    oem->bRecipientUser = 0;
    UduWriteUserType(printer, UdcVendorName(), 0);
}

// Makes the last seen count equal to the current one, so that the next comparison reports a change
// only if the count moves again.
void CopyUpdateCount(HANDLE printer) {
    DWORD update = 0;
    UduReadUpdateCount(printer, UdcVendorName(), &update);
    UduWriteLastUpdateCount(printer, UdcVendorName(), update);
}

// Authentication or account track is in use for the job and the model does not let it print without.
BOOL AuthenticationRequired(const DEVOPTION* dev) {
    // Without model data nothing is required, and callers then let the job go on when a dialog or
    // procedure is missing.
    const ModelData* model = UdcModel();
    if (!model || model->PublicUserAuthentication) return FALSE;
    return UduIsDevUserAuthenticOn(dev) || UduIsDevAccountTrackOn(dev);
}

// The message for the device's answer from the model's table; without the table's texts the device's
// own error text; empty when neither has one.
std::u16string ErrorMessage(DWORD code, const WCHAR* errorText) {
    if (const WCHAR* message = UduAuthErrorMessage(code, errorText)) return message;
    return errorText && errorText[0] ? std::u16string(errorText) : std::u16string();
}

std::u16string MessageText(LONG number) {
    const WCHAR* text = UduAuthMessageById(number);
    return text ? std::u16string(text) : std::u16string();
}

// Settles the login in three stages: it works out whether the device can be asked, brings the
// stored user type and kind up to date, then runs the dialog loop or a single silent check.
// Changes go into the caller's copies of the records; sending them to the rendering core is left
// to UduPrintStartAuth.
int PrintStartAuthentication(QrvxComBlock* webBlock, DEVOPTION* dev, const UduStepLibrary& library, HANDLE printer,
                             OEMDEV* oem) {
    const ModelData* model = UdcModel();
    if (!model) return UDU_STEP_OK;
    std::unique_ptr<WCHAR[]> errorText(new (std::nothrow) WCHAR[MAX_PATH]());
    if (!errorText) return UDU_STEP_CANCEL;
    const std::u16string caption = MessageText(8), question = MessageText(350), notice = MessageText(442);
    CHAR address[MAX_PATH] = {};
    UduGetJobDeviceAddress(printer, dev, address, MAX_PATH - 1);

    const BOOL ua = UduIsDevUserAuthenticOn(dev);
    const BOOL at = UduIsDevAccountTrackOn(dev);
    // A check needs a device to address, so an empty address switches verification off even when
    // the option asks for it.
    const BOOL verify = dev->nVerifyAuthentic != 0 && address[0] != 0;
    const BOOL popupOn = dev->nPopupAuthenticDlg != 0;
    const BOOL ms = UduIsDevUserAuthenticInterSV(dev);
    // Each of these procedures may be null and is tested before it is called.
    auto encryptionKey = reinterpret_cast<BidiEncryptionKeyProc>(UduJob().BoundProc(kBidi_PrintStart_GetEncryptionKey));
    auto verifyKey =
        reinterpret_cast<BidiVerifyAndEncryptKeyProc>(UduJob().BoundProc(kBidi_PrintStart_VerifyAndEncryptKey));
    auto communicate = reinterpret_cast<BidiIsCommunicateProc>(UduJob().BoundProc(kBidi_PrintStart_IsCommunicate));

    // With neither user authentication nor account track there is no login, but the encryption key
    // procedure still gets its call.
    if (!ua && !at) {
        if (encryptionKey) encryptionKey(printer, address, webBlock, oem, dev);
        return UDU_STEP_OK;
    }
    const BOOL required = AuthenticationRequired(dev);
    BYTE storedKind = 0;
    UduReadAuthType(printer, UdcVendorName(), &storedKind);
    DWORD last = 0;
    UduReadLastUpdateCount(printer, UdcVendorName(), &last);

    BOOL talk = FALSE;
    DWORD kind = 0;
    // Without a web-service block talk stays FALSE and kind stays 0, so no device check runs and
    // no new kind is stored.
    if (webBlock) {
        talk = verify || ms || (dev->nAutoAcquisition == 0 && popupOn);
        if (dev->nVerifyAuthentic == 0 && popupOn && dev->nAutoAcquisition == 0)
            talk = communicate ? communicate(printer, dev, webBlock, address, &kind) : FALSE;
        // A cached capability overrides the kind that communicate reported; without one, that kind
        // stays.
        KindOfCapability(webBlock, &kind);
    }
    // The stored user type survives only while it fits the job. With kind 4 stored and a middle
    // server job, it is cleared when the update count has moved, for example from 5 to 6, and 6 is
    // then remembered. With kind 4 stored and another login, it is cleared once the device's kind
    // is known. A middle server job over another stored kind clears it at once.
    if (model->InterimAuthenticSetting) {
        if (storedKind == 4) {
            if (ms) {
                DWORD update = 0;
                UduReadUpdateCount(printer, UdcVendorName(), &update);
                if (update != last) {
                    ClearUserType(printer, oem);
                    UduWriteLastUpdateCount(printer, UdcVendorName(), update);
                }
            } else if (kind != 0) {
                ClearUserType(printer, oem);
            }
        } else if (ms) {
            ClearUserType(printer, oem);
            CopyUpdateCount(printer);
        }
        if (dev->nAutoAcquisition != 0 && kind != 0)
            UduWriteAuthType(printer, UdcVendorName(), kind >= 2 && kind <= 4 ? kind : 1);
    }

    int result = UDU_STEP_OK;
    BOOL verified = FALSE;
    if (popupOn) {
        // The device check is part of what authentication asks for: without it the login is not checked.
        if (required && verify && talk && !verifyKey) return UDU_STEP_UNAVAILABLE;
        const LPCSTR dialog = ms ? "Popup_MiddleServerAuthenticDlg" : "Popup_UserAuthenticDlg";
        // Tested ahead of the loop because Popup reports a missing export as a cancel, which would
        // hide that a required login could not be asked for.
        if (required && !library.Proc(dialog)) return UDU_STEP_UNAVAILABLE;
        // Repeats the dialog until the user cancels it, the login is accepted without a check, the
        // device confirms it, or the user answers No to trying again.
        for (;;) {
            HANDLE handle = printer;
            AuthPopupBlock block = {oem, dev, &handle, webBlock, 0};
            if (Popup<AuthPopupProc>(library, dialog, &block) != UDU_STEP_OK) {
                result = UDU_STEP_CANCEL;
                break;
            }
            result = UDU_STEP_OK;
            // The login is taken unchecked here; verified stays FALSE, so the encryption key
            // procedure runs at the end.
            if (!verify || !talk || !verifyKey) break;
            errorText[0] = 0;
            const DWORD error = verifyKey(printer, address, webBlock, oem, dev, errorText.get(), MAX_PATH, ms);
            // The procedure was given the whole buffer, so the last character is forced to zero
            // before the text is read as a string.
            errorText[MAX_PATH - 1] = 0;
            if (error == 0) {
                verified = TRUE;
                break;
            }
            const std::u16string message = ErrorMessage(error, errorText.get());
            // With no text to show, the question is left out and the login dialog simply opens
            // again.
            if (message.empty()) continue;
            const std::u16string text = message + u"\n" + question;
            if (MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_YESNO | MB_ICONINFORMATION) == IDNO) {
                result = UDU_STEP_CANCEL;
                break;
            }
        }
    } else if (verify && talk) {
        if (!verifyKey) return required ? UDU_STEP_UNAVAILABLE : UDU_STEP_OK;
        errorText[0] = 0;
        const DWORD error = verifyKey(printer, address, webBlock, oem, dev, errorText.get(), MAX_PATH, ms);
        errorText[MAX_PATH - 1] = 0;
        if (error == 0) {
            verified = TRUE;
        } else {
            const std::u16string message = ErrorMessage(error, errorText.get());
            if (!message.empty()) {
                const std::u16string text = message + u"\n" + notice;
                MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
            }
            result = UDU_STEP_CANCEL;
        }
    }
    // Runs just for a login that goes on without having been confirmed by verifyKey.
    if (result == UDU_STEP_OK && !verified && encryptionKey) encryptionKey(printer, address, webBlock, oem, dev);
    return result;
}

}  // namespace

// Runs the login on a copy of the job's records and then sends the results to the rendering core
// by escapes. It answers UDU_STEP_NOT_SHOWN when the library is missing but no login is required;
// the later escapes are still made in that case.
int UduPrintStartAuth(HANDLE printer, HDC hdc, void* webBlock, BYTE* buffer, DWORD size) {
    UduPdevCopy copy = UduReadPdevCopy(hdc);
    if (!copy) return UDU_STEP_FAILED;
    int result = UDU_STEP_NOT_SHOWN;
    DEVOPTION* dev = copy.devOption();
    OEMDEV* oem = copy.oem();
    const ModelData* model = UdcModel();
    {
        // The inner block ends the library object's lifetime before the remaining escapes are
        // made.
        UduStepLibrary library;
        if (!library) {
            // Without the library nobody can ask for the login a required authentication needs.
            if (AuthenticationRequired(dev)) return UDU_STEP_UNAVAILABLE;
        } else {
            BYTE storedKind = 0;
            DWORD last = 0;
            // Both values are read before PrintStartAuthentication, which may store new ones.
            UduReadLastUpdateCount(printer, UdcVendorName(), &last);
            UduReadAuthType(printer, UdcVendorName(), &storedKind);
            WCHAR maker[MAX_PATH], name[MAX_PATH], driver[MAX_PATH];
            auto capability =
                reinterpret_cast<BidiAuthCapabilityProc>(UduJob().BoundProc(kBidi_PrintStart_GetAuthCapability));
            if (capability && UduJobNames(printer, maker, name, driver))
                capability(printer, name, static_cast<QrvxComBlock*>(webBlock), dev, reinterpret_cast<CHAR*>(buffer),
                           size);
            if (model && model->InterimAuthenticSetting) {
                const BOOL ms = UduIsDevOptionValue(dev, "DevUserAuthentication", "DevUserAuthentic_InterSV");
                if (storedKind == 4 && ms) {
                    DWORD update = 0;
                    UduReadUpdateCount(printer, UdcVendorName(), &update);
                    if (update != last) {
                        ClearUserType(printer, oem);
                        UduWriteLastUpdateCount(printer, UdcVendorName(), update);
                    }
                } else if ((storedKind == 4) != (ms != FALSE)) {
                    ClearUserType(printer, oem);
                    CopyUpdateCount(printer);
                }
            }
            result = PrintStartAuthentication(static_cast<QrvxComBlock*>(webBlock), dev, library, printer, oem);
            // Leaves before any escape, so the rendering core receives nothing from a step that
            // could not be carried out.
            if (result == UDU_STEP_UNAVAILABLE) return result;
            // The login record is sent only after an OK; what a cancelled dialog changed stays in
            // the copy and is dropped with it.
            if (result == UDU_STEP_OK) UduEscape(hdc, 0x40004, oem, sizeof(OEMDEV));
        }
    }
    const BOOL ms = UduIsDevOptionValue(dev, "DevUserAuthentication", "DevUserAuthentic_InterSV");
    BOOL disabled = UduIsDevOptionValue(dev, "DevUserAuthentication", "DevUserAuthentic_Dis");
    // A middle server login counts as disabled on a model without the interim setting, so the
    // block below needs both model flags.
    if (!disabled && ms && model && !model->InterimAuthenticSetting) disabled = TRUE;
    if (model && model->UserAuthentication_M && !disabled && ms) {
        std::unique_ptr<BYTE[]> input(new (std::nothrow) BYTE[UDU_MIDDLE_SERVER_SIZE]());
        if (input) {
            auto& block = *reinterpret_cast<BYTE(*)[UDU_MIDDLE_SERVER_SIZE]>(input.get());
            // The escape is made only if the stored middle server data could be read. The step's
            // result is not consulted, so this also happens after a cancel.
            if (UduReadInterimUITmp(printer, UdcVendorName(), block))
                UduEscape(hdc, 0x40005, input.get(), UDU_MIDDLE_SERVER_SIZE);
            std::memset(input.get(), 0, UDU_MIDDLE_SERVER_SIZE);
        }
    }
    // Sent whatever the result, because the steps above work on the copy and may have changed the
    // options.
    UduEscape(hdc, 0x40020, dev, sizeof(DEVOPTION));
    return result;
}

// Tells whether a secure print job lacks its ID or password although its options do not ask for
// the dialog. It answers FALSE for a model without that dialog, for any non-zero popup option, and
// for jobs that are neither fixed to secure print nor set to output method 3.
BOOL UduSecurePrintCredentialsMissing(HANDLE printer, const DEVOPTION* dev, const OEMDEV* oem) {
    const ModelData* model = UdcModel();
    if (!model || !model->PopupUserSettingDlg || dev->nPopupUserSettingDlg != 0) return FALSE;
    if (!UduFixedSecurePrint(printer, dev) && oem->nOutputMethod != 3) return FALSE;
    if (model->SecurePrintId == 1 && oem->szSecurePrintId[0] == 0) return TRUE;
    if (dev->nSecurePrintModeChoice) {
        BYTE pass[73] = {};
        const WORD length = oem->nSecPasswordLen;
        std::memcpy(pass, oem->bySecPassword, sizeof pass);
        // The password is decoded in a local copy, since the record is const and must stay
        // encrypted. The stored length is capped at the buffer, so 80 would be passed as 73.
        const DWORD decoded = UduDecryptString(printer, pass, length < sizeof pass ? length : sizeof pass, sizeof pass);
        // Either nothing decoded or a first byte of zero counts as no password.
        const bool empty = decoded == 0 || pass[0] == 0;
        std::memset(pass, 0, sizeof pass);
        if (empty) return TRUE;
    }
    return FALSE;
}

// The dialog is due when option value 1 asks for it on a secure print job, or when value 0 leaves
// credentials missing. Other values never bring it up, because the second test rejects every
// non-zero option.
BOOL UduNeedUserSettingPopup(HANDLE printer, const DEVOPTION* dev, const OEMDEV* oem) {
    if (dev->nPopupUserSettingDlg == 1 && (oem->nOutputMethod == 3 || UduFixedSecurePrint(printer, dev))) return TRUE;
    return UduSecurePrintCredentialsMissing(printer, dev, oem);
}

int UduUserSettingStep(HDC hdc, HANDLE printer) {
    UduPdevCopy copy = UduReadPdevCopy(hdc);
    if (!copy) return UDU_STEP_FAILED;
    int result = UDU_STEP_NOT_SHOWN;
    UduStepLibrary library;
    if (!library) return result;
    if (UduNeedUserSettingPopup(printer, copy.devOption(), copy.oem())) {
        // Set before the dialog opens, because a job fixed to secure print may carry another
        // output method. It reaches the rendering core only if the dialog returns OK.
        copy.oem()->nOutputMethod = 3;
        HANDLE handle = printer;
        UserSettingPopupBlock block = {copy.oem(), copy.devOption(), &handle};
        result = Popup<UserSettingPopupProc>(library, "Popup_UserSettingSecurityDlg", &block);
        if (result == UDU_STEP_OK) UduEscape(hdc, 0x40010, copy.oem(), sizeof(OEMDEV));
    }
    return result;
}

int UduFileNameStep(HDC hdc, HANDLE printer) {
    UduPdevCopy copy = UduReadPdevCopy(hdc);
    if (!copy) return UDU_STEP_FAILED;
    int result = UDU_STEP_NOT_SHOWN;
    UduStepLibrary library;
    if (!library) return result;
    const ModelData* model = UdcModel();
    OEMDEV* oem = copy.oem();
    if (model && model->PopupDocNameDlg && oem->bPopupDocNameDlg) {
        WCHAR name[260] = {};
        // Copies one character less than the buffer holds, so the zero at the end remains whatever
        // the document name contains.
        std::memcpy(name, copy.pdev()->szDocName, 259 * sizeof(WCHAR));
        std::memcpy(oem->szDocumentName, name, sizeof name);
        HANDLE handle = printer;
        FileNamePopupBlock block = {oem, &handle};
        result = Popup<FileNamePopupProc>(library, "Popup_FileNameSettingDlg", &block);
        if (result == UDU_STEP_OK) {
            // The dialog edits the name inside the record, so it is copied out and terminated
            // before it is sent. Only the name goes to the rendering core here, not the whole
            // record.
            WCHAR edited[260];
            std::memcpy(edited, oem->szDocumentName, sizeof edited);
            edited[259] = 0;
            UduEscape(hdc, 0x40015, edited, sizeof edited);
        }
    }
    return result;
}

// Coverage is a fraction from 0 to 1 and the threshold is the blank share in percent. With a
// threshold of 95, coverage 0.03 leaves about 97 percent blank and counts; 0.10 leaves about 90
// and does not.
BOOL UduIsBlankPage(float coverage, LONG threshold) {
    return static_cast<double>(threshold) <= (1.0 - static_cast<double>(coverage)) * 100.0;
}

// Asks about blank pages once per job, after reading the coverage of each held page. Jobs spooled
// as EMF, jobs that create a form, overlay modes 1 and 4, and jobs with the check switched off are
// passed over.
int UduBlankRatioStep(HDC hdc, HANDLE printer) {
    UduPdevCopy copy = UduReadPdevCopy(hdc);
    if (!copy) return UDU_STEP_FAILED;
    UduStepLibrary library;
    if (!library) return UDU_STEP_NOT_SHOWN;
    OEMDEV* oem = copy.oem();
    if (copy.devOption()->nEMFSpool || oem->bCreateForm || oem->nOverlay_Switch_op == 1 ||
        oem->nOverlay_Switch_op == 4 || !oem->bChkBlankRatio)
        return UDU_STEP_NOT_SHOWN;
    const LONG threshold = oem->nChkBlankRatio;
    const SHORT count = static_cast<SHORT>(copy.pdev()->nPageSegments);
    bool blank = false;
    for (SHORT i = 0; i < count; ++i) {
        BYTE record[sizeof(HeldPageRecord)] = {};
        // The input is the page index as a two-byte value, which is why i is a SHORT. One
        // unreadable page fails the whole step.
        if (UduJob().ExtEscape(hdc, 0x60001, 2, reinterpret_cast<LPCSTR>(&i), static_cast<int>(sizeof record),
                               reinterpret_cast<LPSTR>(record)) <= 0)
            return UDU_STEP_FAILED;
        float coverage;
        // The float's offset depends on the build; copying its bytes avoids any demand on
        // alignment.
        std::memcpy(&coverage, record + RDR_BUILD(540, 536), 4);
        // One blank page is enough, but the loop still reads the rest, so a later read error fails
        // the step even after a blank page was found. With no pages the flag stays false and
        // nothing is asked.
        if (UduIsBlankPage(coverage, threshold)) blank = true;
    }
    if (!blank) return UDU_STEP_NOT_SHOWN;
    auto ask = reinterpret_cast<BlankPagePopupProc>(library.Proc("Popup_ChkBlankRatioDlg"));
    if (!ask) return UDU_STEP_NOT_SHOWN;  // without the question the job prints
    // The question names the document (the job's name, as the spooler shows it).
    WCHAR name[260] = {};
    std::memcpy(name, copy.pdev()->szDocName, 259 * sizeof(WCHAR));
    HANDLE handle = printer;
    BlankPagePopupBlock block = {oem, &handle, name};
    const LONG result = ask(&block);
    // Only a No ends the job: the rendering core gets its escape first, then the spooler job is
    // cancelled by its ID. Any other answer is just handed to the caller.
    if (result == UDU_STEP_NO) {
        UduEscape(hdc, 0x60002);
        UduJob().CancelJob(printer, copy.pdev()->dwJobId);
    }
    return result;
}
