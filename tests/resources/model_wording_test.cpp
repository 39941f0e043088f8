// The default model's texts as a person reads them, in the data files, the compiled dialog templates
// and the resource library's strings: one spelling ("Color", "Center", "Gray"), one wording for the same thing, no text
// that ends in a line break of its own (a composed message puts its breaks between its parts), no blank before a data
// line break or a question mark, and no two options of one list that read alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "resource_parse.h"
#include "test_root.h"
#include "win/modules.h"
#include "win/resources.h"

namespace fs = std::filesystem;

namespace {

struct Text {
    std::string where;  // file and line, or template and control
    std::string text;   // as the source has it: a data line break is the two characters backslash, n
};

std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Every text attribute of the data files (text, text2, text8), and for each key of an option list
// the texts of its options (items with a value or a code), by key.
struct DataTexts {
    std::vector<Text> texts;
    std::map<std::string, std::map<std::string, std::vector<std::string>>> options;  // key: text -> items
};

DataTexts ReadData() {
    DataTexts d;
    const std::regex attribute(R"re(\btext[28]?="((?:[^"\\]|\\.)*)")re");
    const std::regex key(R"(^key (\S+))"), item(R"(\bitem name=(\S+))"), option(R"(\b(value|code)=)");
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(zt::SourceDir()) / "data")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".zpds" && ext != ".variant") continue;
        std::ifstream in(entry.path());
        std::string line, current;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (std::regex_search(line, m, key)) current = entry.path().filename().string() + " " + m[1].str();
            const std::string where = entry.path().filename().string() + ":" + std::to_string(n);
            bool first = true;
            for (auto it = std::sregex_iterator(line.begin(), line.end(), attribute); it != std::sregex_iterator();
                 ++it) {
                const std::string text = (*it)[1].str();
                d.texts.push_back({where, text});
                std::smatch name;
                if (first && !text.empty() && std::regex_search(line, name, item) && std::regex_search(line, option))
                    d.options[current][text].push_back(name[1].str());
                first = false;
            }
        }
    }
    return d;
}

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) {
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<uintptr_t>*>(list)->push_back(reinterpret_cast<uintptr_t>(name));
    return TRUE;
}

// The texts `read` finds in each resource of that type of a library, at least `least` of them.
template <typename Read>
std::vector<Text> ReadLibrary(LPCWSTR file, LPCWSTR type, size_t least, Read read) {
    std::vector<Text> texts;
    HMODULE lib = LoadLibraryW(file);
    EXPECT_NE(lib, nullptr);
    if (!lib) return texts;
    std::vector<uintptr_t> ids;
    EnumResourceNamesW(lib, type, CollectName, reinterpret_cast<LONG_PTR>(&ids));
    for (uintptr_t id : ids) read(lib, id, texts);
    FreeLibrary(lib);
    EXPECT_GE(texts.size(), least);
    return texts;
}

// The caption and every control text of every template of the dialog library.
std::vector<Text> ReadTemplates() {
    return ReadLibrary(u"ZELTOR_S.DLL", RT_DIALOG, 1000, [](HMODULE lib, uintptr_t id, std::vector<Text>& texts) {
        HRSRC info = FindResourceW(lib, MAKEINTRESOURCEW(id), RT_DIALOG);
        const auto* p = info ? static_cast<const uint8_t*>(LockResource(LoadResource(lib, info))) : nullptr;
        rt::Template t;
        if (!p || !rt::ParseTemplate(p, SizeofResource(lib, info), t)) {
            ADD_FAILURE() << "template " << id << " cannot be read";
            return;
        }
        const std::string where = "template " + std::to_string(id);
        texts.push_back({where + " caption", Utf8(t.title)});
        for (const rt::Item& i : t.items)
            if (i.titleOrd < 0) texts.push_back({where + " control " + std::to_string(i.id), Utf8(i.title)});
    });
}

// The strings of the resource library (the names of the host's option items); string block n holds
// the strings 16 (n - 1) to 16 n - 1.
std::vector<Text> ReadStrings() {
    return ReadLibrary(u"ZELTOR_R.DLL", RT_STRING, 500, [](HMODULE lib, uintptr_t block, std::vector<Text>& texts) {
        WCHAR buffer[512];
        for (UINT id = static_cast<UINT>(block - 1) * 16; id < static_cast<UINT>(block) * 16; ++id)
            if (LoadStringW(lib, id, buffer, 512) > 0) texts.push_back({"string " + std::to_string(id), Utf8(buffer)});
    });
}

TEST(ModelWording, EveryTextOfTheDataAndTheTemplatesKeepsTheModelsSpellingAndWording) {
    struct Rule {
        const char* what;
        std::regex bad;
    };
    const Rule kRules[] = {
        {"British spelling where the model writes Color, Center, Gray, Millimeter",
         std::regex(R"(\b(colour|centre|grey|metre|millimetre))", std::regex::icase)},
        {"a line break of its own at the end (the message composer puts the breaks)", std::regex(R"((\\n|[\r\n])$)")},
        {"a blank before a data line break (the reader puts one there)", std::regex(R"( \\n)")},
        {"a blank before a question mark", std::regex(R"( \?)")},
        {"the button reads Default", std::regex(R"(^(Restore )?Defaults$)")},
        {"one wording for the document's own choice: Same as Document",
         std::regex(R"(\bSame as (the |settings |Body\b))")},
        {"form file written as two words", std::regex(R"(\bFormFile)")},
    };
    const DataTexts data = ReadData();
    ASSERT_GT(data.texts.size(), 2000u);
    std::vector<Text> all = data.texts;
    for (const Text& t : ReadTemplates()) all.push_back(t);
    for (const Text& t : ReadStrings()) all.push_back(t);
    for (const Rule& rule : kRules)
        for (const Text& t : all)
            EXPECT_FALSE(std::regex_search(t.text, rule.bad))
                << rule.what << ": " << t.where << " \"" << t.text << "\"";
}

TEST(ModelWording, NoTwoOptionsOfOneListReadAlike) {
    const DataTexts data = ReadData();
    ASSERT_GT(data.options.size(), 50u);
    for (const auto& [key, texts] : data.options)
        for (const auto& [text, items] : texts) {
            std::string names;
            for (const std::string& n : items) names += " " + n;
            EXPECT_EQ(items.size(), 1u) << key << ": \"" << text << "\" names" << names;
        }
}

}  // namespace
