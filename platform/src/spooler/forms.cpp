// Forms: the machine's paper forms, one binary value a form under the Forms key of the machine hive
// (its name is the form's name; its data seven 32-bit words: flags, width, length, imageable left, top,
// right, bottom), in the order they were added.
#include <vector>

#include "internal.h"
#include "printer_store.h"

using namespace plat::spool;
namespace reg = plat::reg;

namespace {

// Serves the form calls from values in the machine hive. The four entry points check the printer
// handle and load the whole list through ReadForms, which also stores the standard set when it has
// to create the key. FormBytes and ParseForm are the two ends of the stored layout and must change
// together. EnumFormsW and GetFormW lay out their strings twice, once to measure and once to
// write. AddFormW and DeleteFormW need IsAdmin and make their change in a later WriteHive, which
// looks at the hive afresh.
constexpr char16_t kFormsPath[] = u"System\\CurrentControlSet\\Control\\Print\\Forms";

struct Form {
    std::u16string name;
    DWORD flags = 0;
    LONG cx = 0, cy = 0;
    RECTL area = {};
};

struct StandardForm {
    const char16_t* name;
    LONG cx, cy;
};
// Sizes in thousandths of a millimetre; the imageable area is the whole sheet.
constexpr StandardForm kStandardForms[] = {
    {u"Letter", 215900, 279400},      {u"Legal", 215900, 355600},        {u"Executive", 184150, 266700},
    {u"Tabloid", 279400, 431800},     {u"Ledger", 431800, 279400},       {u"Statement", 139700, 215900},
    {u"Folio", 215900, 330200},       {u"A3", 297000, 420000},           {u"A4", 210000, 297000},
    {u"A5", 148000, 210000},          {u"A6", 105000, 148000},           {u"B4 (JIS)", 257000, 364000},
    {u"B5 (JIS)", 182000, 257000},    {u"Envelope #10", 104775, 241300}, {u"Envelope DL", 110000, 220000},
    {u"Envelope C5", 162000, 229000},
};

BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// Writes 28 bytes in the machine's own byte order; signed sizes keep their bits through the casts.
// For A4 the words after the flags are 210000, 297000, 0, 0, 210000, 297000.
std::string FormBytes(const Form& f) {
    const DWORD words[7] = {f.flags,
                            static_cast<DWORD>(f.cx),
                            static_cast<DWORD>(f.cy),
                            static_cast<DWORD>(f.area.left),
                            static_cast<DWORD>(f.area.top),
                            static_cast<DWORD>(f.area.right),
                            static_cast<DWORD>(f.area.bottom)};
    return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

// A stored value that is not a form (wrong type or size) is skipped rather than trusted.
bool ParseForm(const reg::Value& v, Form& out) {
    DWORD words[7];
    // The exact size test also keeps the copy below within the data. An empty name is refused
    // because a form is known only by its value's name.
    if (v.type != REG_BINARY || v.data.size() != sizeof words || v.name.empty()) return false;
    std::memcpy(words, v.data.data(), sizeof words);
    out.name = v.name;
    out.flags = words[0];
    out.cx = static_cast<LONG>(words[1]);
    out.cy = static_cast<LONG>(words[2]);
    out.area = {static_cast<LONG>(words[3]), static_cast<LONG>(words[4]), static_cast<LONG>(words[5]),
                static_cast<LONG>(words[6])};
    return true;
}

std::vector<std::u16string> FormsPathParts() {
    std::vector<std::u16string> parts;
    reg::SplitPath(kFormsPath, parts);
    return parts;
}

// Walks down from the root, creating the levels that are missing. A level under a new parent is
// itself new, so after the last step made tells whether the Forms key was created. The returned
// pointer leads into hive and must not be kept beyond the callback that uses it.
reg::Key* MakeFormsKey(reg::Hive& hive, bool& created) {
    reg::Key* k = &hive.root;
    bool made = false;
    for (const auto& p : FormsPathParts()) k = k->MakeSub(p, hive.NewId(), &made);
    created = made;
    return k;
}

void AddStandardForms(reg::Key& forms) {
    for (const StandardForm& s : kStandardForms) {
        Form f;
        f.flags = FORM_BUILTIN;
        f.cx = s.cx;
        f.cy = s.cy;
        f.area = {0, 0, s.cx, s.cy};
        forms.Set(s.name, REG_BINARY, FormBytes(f));
    }
}

// The machine's forms; the standard set is stored first on a machine that has no Forms key yet.
LONG ReadForms(std::vector<Form>& out) {
    out.clear();
    LONG rc = reg::WriteHive(reg::MachineHive(), false, [&](reg::Hive& hive) -> LONG {
        bool created = false;
        reg::Key* forms = MakeFormsKey(hive, created);
        // Tells WriteHive that there is nothing to save. The check after the call relies on this
        // outcome coming back as ERROR_SUCCESS; otherwise every read after the first would fail.
        if (!created) return reg::kUnchanged;
        AddStandardForms(*forms);
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    return reg::ReadHive(reg::MachineHive(), false, [&](const reg::Hive& hive) -> LONG {
        const reg::Key* k = &hive.root;
        // This is a second, separate access to the hive. If the key is gone by then, the result is
        // an empty list and success.
        for (const auto& p : FormsPathParts())
            if (!(k = k->Sub(p))) return ERROR_SUCCESS;
        for (const reg::Value& v : k->values) {
            Form f;
            if (ParseForm(v, f)) out.push_back(std::move(f));
        }
        return ERROR_SUCCESS;
    });
}

}  // namespace

WINPLAT_API BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                   LPDWORD pcReturned) {
    // The handle only has to be valid. Forms belong to the machine, so each printer gives the same
    // list.
    if (!PrinterOf(hPrinter)) return FALSE;
    if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcbNeeded = 0;
    *pcReturned = 0;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    std::vector<Form> forms;
    // Running out of memory while loading becomes an error code, so the exception does not leave
    // the API.
    try {
        LONG rc = ReadForms(forms);
        if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    const size_t records = forms.size() * sizeof(FORM_INFO_1W);
    // Used with both packers so that the measured size and the written layout cannot drift apart.
    // The pName values from the measuring pass are placeholders that the writing pass replaces.
    // The strings have to lie beyond the first records bytes, because the finished array is copied
    // over those at the end.
    auto lay = [&](Packer& p, std::vector<FORM_INFO_1W>& recs) {
        for (size_t i = 0; i < forms.size(); ++i) {
            recs[i].Flags = forms[i].flags;
            recs[i].pName = p.Text(forms[i].name);
            recs[i].Size = {forms[i].cx, forms[i].cy};
            recs[i].ImageableArea = forms[i].area;
        }
    };
    std::vector<FORM_INFO_1W> recs(forms.size());
    Packer measure(nullptr, 0, records);
    lay(measure, recs);
    *pcbNeeded = measure.Needed();
    // The needed size is already stored, so a caller can probe with a null buffer. The count stays
    // 0 until the records are written.
    if (!pForm || cbBuf < measure.Needed()) return Fail(ERROR_INSUFFICIENT_BUFFER);
    Packer write(pForm, cbBuf, records);
    lay(write, recs);
    // The records are built aside and copied as bytes, so pForm needs no particular alignment.
    // With no forms there is nothing to copy.
    if (records) std::memcpy(pForm, recs.data(), records);
    *pcReturned = static_cast<DWORD>(forms.size());
    return TRUE;
}

WINPLAT_API BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
    if (!PrinterOf(hPrinter)) return FALSE;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!pForm) return Fail(ERROR_INVALID_PARAMETER);
    FORM_INFO_1W in;
    std::memcpy(&in, pForm, sizeof in);
    const size_t n = plat::WideLength(in.pName);
    // The name becomes the name of a registry value, hence that limit on its length.
    if (n == 0 || n > reg::kMaxValueName || in.Size.cx <= 0 || in.Size.cy <= 0) return Fail(ERROR_INVALID_PARAMETER);
    if (!IsAdmin()) return Fail(ERROR_ACCESS_DENIED);
    std::vector<Form> existing;
    LONG rc = ReadForms(existing);  // a new machine gets its standard set before the first added form
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    Form f;
    f.name.assign(in.pName, n);
    f.flags = FORM_USER;
    f.cx = in.Size.cx;
    f.cy = in.Size.cy;
    f.area = in.ImageableArea;
    rc = reg::WriteHive(reg::MachineHive(), false, [&](reg::Hive& hive) -> LONG {
        bool created = false;
        reg::Key* forms = MakeFormsKey(hive, created);
        // ReadForms has normally created the key already; this covers a key that disappeared
        // between the two calls, so the new form never ends up alone without the standard set.
        if (created) AddStandardForms(*forms);
        // Looks in the hive being changed rather than in existing, which may be out of date by
        // now.
        if (forms->Find(f.name)) return ERROR_FILE_EXISTS;
        forms->Set(f.name, REG_BINARY, FormBytes(f));
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    return TRUE;
}

namespace {
// Folds only the ASCII letters, so "a4" finds "A4" while accented letters must match exactly. The
// lengths are compared first, which lets the loop index both strings up to n.
bool SameFormName(const std::u16string& a, const WCHAR* b) {
    const size_t n = plat::WideLength(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}
}  // namespace

WINPLAT_API BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                                 LPDWORD pcbNeeded) {
    if (!PrinterOf(hPrinter)) return FALSE;
    if (!pcbNeeded || !pFormName) return Fail(ERROR_INVALID_PARAMETER);
    *pcbNeeded = 0;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    std::vector<Form> forms;
    try {
        LONG rc = ReadForms(forms);
        if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    for (const Form& f : forms) {
        if (!SameFormName(f.name, pFormName)) continue;
        std::vector<FORM_INFO_1W> rec(1);
        auto lay = [&](Packer& p) {
            rec[0].Flags = f.flags;
            rec[0].pName = p.Text(f.name);
            rec[0].Size = {f.cx, f.cy};
            rec[0].ImageableArea = f.area;
        };
        // The same two passes as in EnumFormsW, for a single record: the size is measured and
        // reported before the buffer is tested.
        Packer measure(nullptr, 0, sizeof(FORM_INFO_1W));
        lay(measure);
        *pcbNeeded = measure.Needed();
        if (!pForm || cbBuf < measure.Needed()) return Fail(ERROR_INSUFFICIENT_BUFFER);
        Packer write(pForm, cbBuf, sizeof(FORM_INFO_1W));
        lay(write);
        std::memcpy(pForm, rec.data(), sizeof(FORM_INFO_1W));
        return TRUE;
    }
    return Fail(ERROR_INVALID_FORM_NAME);
}

WINPLAT_API BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
    if (!PrinterOf(hPrinter)) return FALSE;
    if (!pFormName || !pFormName[0]) return Fail(ERROR_INVALID_PARAMETER);
    if (!IsAdmin()) return Fail(ERROR_ACCESS_DENIED);
    std::vector<Form> existing;
    LONG rc;
    try {
        rc = ReadForms(existing);
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    // Points into existing, which must stay unchanged while found is in use.
    const Form* found = nullptr;
    for (const Form& f : existing)
        if (SameFormName(f.name, pFormName)) found = &f;
    if (!found) return Fail(ERROR_INVALID_FORM_NAME);
    // Compared for equality because FORM_USER is 0 in the Windows headers and has no bit to test.
    // Built-in forms are refused here.
    if (found->flags != FORM_USER) return Fail(ERROR_INVALID_PARAMETER);
    // The stored spelling is used for the removal, since the caller's may differ in case.
    const std::u16string name = found->name;
    rc = reg::WriteHive(reg::MachineHive(), false, [&](reg::Hive& hive) -> LONG {
        bool created = false;
        reg::Key* forms = MakeFormsKey(hive, created);
        // If the form has gone since ReadForms, the caller gets the same error as for an unknown
        // name.
        return forms->Remove(name) ? ERROR_SUCCESS : ERROR_INVALID_FORM_NAME;
    });
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    return TRUE;
}
