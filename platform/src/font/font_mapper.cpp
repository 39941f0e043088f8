// The font mapper: which face of the machine's fonts a LOGFONTW stands for. The face name is looked for
// as a family, then as a full name; a name that no file has goes through the FontSubstitutes of the
// registry and then through the built-in substitutes of the common Windows faces; what is still not
// found falls back on a face of the pitch, family kind and character set asked for.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "../strings/case_map.h"
#include "font_engine.h"
#include "win/registry.h"

namespace plat::font {
namespace {

bool SameText(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperUnit(a[i]) != UpperUnit(b[i])) return false;
    return true;
}

std::u16string_view FaceField(const WCHAR* face) {
    size_t n = 0;
    while (n < LF_FACESIZE && face[n]) ++n;
    return std::u16string_view(face, n);
}

// The faces that Windows applications name most, and the free faces of the same metrics or style.
struct Substitute {
    const char16_t* from;
    const char16_t* to;
};
constexpr Substitute kBuiltIn[] = {
    {u"Arial", u"Liberation Sans"},
    {u"Helvetica", u"Liberation Sans"},
    {u"Microsoft Sans Serif", u"Liberation Sans"},
    {u"MS Sans Serif", u"Liberation Sans"},
    {u"MS Shell Dlg", u"Liberation Sans"},
    {u"MS Shell Dlg 2", u"Liberation Sans"},
    {u"Calibri", u"Liberation Sans"},
    {u"Tahoma", u"DejaVu Sans"},
    {u"Verdana", u"DejaVu Sans"},
    {u"Segoe UI", u"DejaVu Sans"},
    {u"Times New Roman", u"Liberation Serif"},
    {u"Times", u"Liberation Serif"},
    {u"MS Serif", u"Liberation Serif"},
    {u"Cambria", u"Liberation Serif"},
    {u"Georgia", u"DejaVu Serif"},
    {u"Courier New", u"Liberation Mono"},
    {u"Courier", u"Liberation Mono"},
    {u"Consolas", u"Liberation Mono"},
    {u"Lucida Console", u"Liberation Mono"},
    {u"MS Gothic", u"IPAGothic"},
    {u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF", u"IPAGothic"},  // MS Gothic in its Japanese name
    {u"MS PGothic", u"IPAPGothic"},
    {u"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF", u"IPAPGothic"},
    {u"MS UI Gothic", u"IPAPGothic"},
    {u"Meiryo", u"IPAPGothic"},
    {u"Yu Gothic", u"IPAPGothic"},
    {u"MS Mincho", u"IPAMincho"},
    {u"\xFF2D\xFF33 \x660E\x671D", u"IPAMincho"},
    {u"MS PMincho", u"IPAPMincho"},
    {u"\xFF2D\xFF33 \xFF30\x660E\x671D", u"IPAPMincho"},
    {u"Yu Mincho", u"IPAPMincho"},
};

const WCHAR kSubstitutesKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes";

std::u16string RegistrySubstitute(std::u16string_view face) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSubstitutesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    std::u16string found;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        WCHAR value[256];
        DWORD cchName = 256, cbValue = sizeof value, type = 0;
        if (RegEnumValueW(key, i, name, &cchName, nullptr, &type, reinterpret_cast<BYTE*>(value), &cbValue) !=
            ERROR_SUCCESS)
            break;
        if (type != REG_SZ || cbValue < 2) continue;
        std::u16string_view n(name, cchName);
        // "Face,charset" names: the face part is what is compared.
        if (const size_t comma = n.find(u','); comma != n.npos) n = n.substr(0, comma);
        if (!SameText(n, face)) continue;
        std::u16string v(value, std::min<size_t>(cbValue / 2, 255));
        while (!v.empty() && v.back() == 0) v.pop_back();
        if (const size_t comma = v.find(u','); comma != v.npos) v.resize(comma);
        found = v;
        break;
    }
    RegCloseKey(key);
    return found;
}

bool HasFamily(const std::vector<Face>& faces, std::u16string_view family) {
    return std::any_of(faces.begin(), faces.end(), [&](const Face& f) {
        return SameText(std::u16string_view(f.family).substr(0, LF_FACESIZE - 1), family);
    });
}

std::u16string WithoutSpaces(std::u16string_view s) {
    std::u16string out;
    for (char16_t c : s)
        if (c != u' ') out.push_back(c);
    return out;
}

// The family whose name without spaces is the name asked for (itself written without any); empty for none.
std::u16string FamilyWithoutSpaces(const std::vector<Face>& faces, std::u16string_view want) {
    if (want.find(u' ') != want.npos) return {};
    for (const Face& f : faces)
        if (f.family.find(u' ') != f.family.npos && SameText(WithoutSpaces(f.family), want)) return f.family;
    return {};
}

bool IsJapaneseCharset(BYTE cs) { return cs == SHIFTJIS_CHARSET; }

// The family of the fallback faces, by what the logical font asks for.
std::vector<std::u16string> Fallbacks(const LOGFONTW& lf) {
    const BYTE family = lf.lfPitchAndFamily & 0xF0;
    const bool fixed = (lf.lfPitchAndFamily & 3) == FIXED_PITCH || family == FF_MODERN;
    if (IsJapaneseCharset(lf.lfCharSet))
        return {family == FF_ROMAN ? u"IPAMincho" : u"IPAGothic", u"IPAGothic", u"IPAMincho"};
    if (fixed) return {u"Liberation Mono", u"DejaVu Sans Mono", u"Liberation Sans"};
    if (family == FF_ROMAN) return {u"Liberation Serif", u"DejaVu Serif", u"Liberation Sans"};
    return {u"Liberation Sans", u"DejaVu Sans"};
}

}  // namespace

std::u16string SubstituteFor(std::u16string_view face) {
    std::u16string r = RegistrySubstitute(face);
    if (!r.empty()) return r;
    for (const Substitute& s : kBuiltIn)
        if (SameText(face, s.from)) return s.to;
    return {};
}

const Face* MapFont(const std::vector<Face>& faces, const LOGFONTW& lf, bool* synthBold, bool* synthItalic) {
    if (faces.empty()) return nullptr;
    std::u16string_view want = FaceField(lf.lfFaceName);
    if (!want.empty() && want[0] == u'@') want.remove_prefix(1);  // the vertical form of a face

    std::u16string family;
    if (!want.empty()) {
        if (HasFamily(faces, want)) {
            family = want;
        } else {
            // A full name ("Liberation Sans Bold") names exactly one face.
            for (const Face& f : faces)
                if (SameText(std::u16string_view(f.fullName).substr(0, LF_FACESIZE - 1), want)) {
                    if (synthBold) *synthBold = lf.lfWeight >= FW_SEMIBOLD && f.weight < FW_SEMIBOLD;
                    if (synthItalic) *synthItalic = lf.lfItalic && !f.italic;
                    return &f;
                }
            // A family written without its spaces ("LiberationSerif"), as some programs name faces.
            if (family.empty()) family = FamilyWithoutSpaces(faces, want);
            // Substitutes may chain once (a registry entry naming another substituted face).
            if (family.empty()) {
                std::u16string sub = SubstituteFor(want);
                if (!sub.empty() && !HasFamily(faces, sub)) sub = SubstituteFor(sub);
                if (!sub.empty() && HasFamily(faces, sub)) family = sub;
            }
        }
    }
    if (family.empty())
        for (const std::u16string& f : Fallbacks(lf))
            if (HasFamily(faces, f)) {
                family = f;
                break;
            }
    const long weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    const Face* best = nullptr;
    long bestScore = 0;
    for (const Face& f : faces) {
        if (!family.empty() && !SameText(std::u16string_view(f.family).substr(0, LF_FACESIZE - 1), family)) continue;
        const long score =
            (f.italic == (lf.lfItalic != 0) ? 0 : 10000) + std::labs(static_cast<long>(f.weight) - weight);
        if (!best || score < bestScore) {
            best = &f;
            bestScore = score;
        }
    }
    if (!best) best = &faces.front();
    if (synthBold) *synthBold = weight >= FW_SEMIBOLD && best->weight < FW_SEMIBOLD;
    if (synthItalic) *synthItalic = lf.lfItalic && !best->italic;
    return best;
}

}  // namespace plat::font
