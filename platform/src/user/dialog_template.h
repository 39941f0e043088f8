// Dialog templates in their binary layouts (DLGTEMPLATE and DLGTEMPLATEEX), read with every length checked
// against the bytes there are.
#pragma once
#include <string>
#include <vector>

#include "win/user.h"

namespace user {

// A name or an ordinal, as the templates store them.
struct NameOrId {
    bool isId = false;
    WORD id = 0;
    std::u16string name;
    bool empty() const { return !isId && name.empty(); }
};

struct DialogItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    NameOrId cls;                // ordinals 0x80-0x85 are the standard classes
    NameOrId title;              // an ordinal title names a resource (an icon or bitmap of a static)
    const BYTE* data = nullptr;  // the creation data, starting at its size word; null when there is none
    WORD dataSize = 0;           // bytes after the size word
};

struct DialogTemplate {
    bool extended = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrId menu, cls;
    std::u16string title;
    bool hasFont = false;
    WORD pointSize = 0;
    WORD weight = 400;
    BYTE italic = 0;
    BYTE charset = 1;
    std::u16string face;
    std::vector<DialogItemTemplate> items;
    size_t bytes = 0;  // how many bytes the template takes, its last item included
};

// Reads a template of `size` bytes. False (with a reason) when it is truncated, its item count runs past
// its end, or a string has no terminator.
bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplate& out, std::string* why = nullptr);

// The bytes a template given by address may be read from: the rest of its memory block when it lies in
// one, else what a well-formed template can take (its own counts end the read).
size_t TemplateExtent(const void* p);

// The class name of a standard ordinal (0x80 "Button" ... 0x85 "ComboBox"), empty for any other.
const char16_t* StandardClassName(WORD ordinal);

}  // namespace user
