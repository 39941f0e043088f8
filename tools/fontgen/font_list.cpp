// The font list: one group of four members per resident font.
//
//   group "Courier" charset=ansi pitch=fixed family=modern [printer-bold] [printer-italic]
//     regular    "Courier         "  NimbusMonoPS-Regular.otf
//     bold       "Courier       Bd"  NimbusMonoPS-Bold.otf
//     italic     "Courier       It"  NimbusMonoPS-Italic.otf
//     bolditalic "Courier     BdIt"  NimbusMonoPS-BoldItalic.otf
//   end
#include <fstream>
#include <sstream>

#include "fontgen.h"

namespace fontgen {
namespace {

// Splits a line into words; "..." is one word (without the quotes). '#' starts a comment.
bool Words(const std::string& line, std::vector<std::string>& out) {
    // Words are appended in order, so group "Courier" pitch=fixed gives group, Courier and
    // pitch=fixed. An empty pair of quotes gives an empty word, which the caller has to refuse
    // where it matters.
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // The quoted text is taken as it stands, with no escapes: a '#' inside it starts no
            // comment, and blanks stay, which the padded XL names need.
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) return false;
            out.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // A bare word also stops at '#' or at a quote, so a file name that holds a blank or a
            // '#' has to be quoted.
            size_t end = line.find_first_of(" \t\r#\"", i);
            if (end == std::string::npos) end = line.size();
            out.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

}  // namespace

bool ReadFontList(const std::string& path, std::vector<Group>& groups, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open the font list";
        return false;
    }
    auto fail = [&](int line, const std::string& m) {
        error = path + ":" + std::to_string(line) + ": " + m;
        return false;
    };
    std::string text;
    int lineNo = 0;
    // Null between groups, otherwise the group being filled. It points into out, which grows only
    // while cur is null, so no reallocation can leave it dangling.
    Group* cur = nullptr;
    bool seen[4] = {};
    std::vector<Group> out;
    while (std::getline(in, text)) {
        ++lineNo;
        std::vector<std::string> w;
        if (!Words(text, w)) return fail(lineNo, "unterminated quote");
        if (w.empty()) continue;
        if (!cur) {
            if (w[0] != "group" || w.size() < 2) return fail(lineNo, "expected 'group \"NAME\" ...'");
            out.emplace_back();
            cur = &out.back();
            cur->name = w[1];
            cur->line = lineNo;
            if (cur->name.empty() || cur->name.size() > 31) return fail(lineNo, "a face name has 1 to 31 characters");
            // The record builder widens names byte by byte without decoding them, so a multi-byte
            // character would come out as several wrong ones.
            for (char ch : cur->name)
                if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7E)
                    return fail(lineNo, "face names are plain ASCII");
            // These note that an option was given, which the value cannot show: charset 0 is both
            // the default and charset=ansi. When an option is repeated, the last one counts.
            bool charset = false, pitch = false, family = false;
            for (size_t k = 2; k < w.size(); ++k) {
                const std::string& o = w[k];
                if (o == "charset=ansi")
                    cur->charset = 0, charset = true;
                else if (o == "charset=symbol")
                    cur->charset = 2, charset = true;
                else if (o == "charset=shiftjis")
                    cur->charset = 128, charset = true;
                else if (o == "pitch=fixed")
                    cur->fixedPitch = true, pitch = true;
                else if (o == "pitch=variable")
                    cur->fixedPitch = false, pitch = true;
                else if (o == "family=roman")
                    cur->family = 0x10, family = true;
                else if (o == "family=swiss")
                    cur->family = 0x20, family = true;
                else if (o == "family=modern")
                    cur->family = 0x30, family = true;
                else if (o == "family=script")
                    cur->family = 0x40, family = true;
                else if (o == "family=decorative")
                    cur->family = 0x50, family = true;
                else if (o == "printer-bold")
                    cur->printerBold = true;
                else if (o == "printer-italic")
                    cur->printerItalic = true;
                else
                    return fail(lineNo, "unknown group option '" + o + "'");
            }
            if (!charset || !pitch || !family) return fail(lineNo, "a group needs charset=, pitch= and family=");
            for (bool& s : seen) s = false;
            continue;
        }
        if (w[0] == "end") {
            // All four styles are required, because the builder indexes members by style. The
            // error carries the line of the 'end'.
            for (int k = 0; k < 4; ++k)
                if (!seen[k]) return fail(lineNo, "group \"" + cur->name + "\" lacks a member");
            cur = nullptr;
            continue;
        }
        // The order has to match the Style enumeration: the index found here is the slot in
        // members that BuildMember later reads with its Style value.
        static const char* const names[] = {"regular", "bold", "italic", "bolditalic"};
        int style = -1;
        for (int k = 0; k < 4; ++k)
            if (w[0] == names[k]) style = k;
        if (style < 0 || w.size() != 3)
            return fail(lineNo, "expected 'regular|bold|italic|bolditalic \"XL NAME\" FILE'");
        if (seen[style]) return fail(lineNo, "member given twice");
        // Quoted blanks count towards the 16.
        if (w[1].empty() || w[1].size() > 16) return fail(lineNo, "a PCL XL font name has 1 to 16 characters");
        seen[style] = true;
        Member& m = cur->members[style];
        m.xlName = w[1];
        // Pads short names only, since longer ones were refused above: a name of 6 characters gets
        // 10 blanks. BuildMember copies 16 bytes without looking at the length.
        m.xlName.resize(16, ' ');
        m.file = w[2];
    }
    if (cur) return fail(lineNo, "group \"" + cur->name + "\" has no 'end'");
    // The caller's list is replaced only here, so a failed read leaves it as it was. A file
    // without groups succeeds with an empty list.
    groups = std::move(out);
    return true;
}

}  // namespace fontgen
