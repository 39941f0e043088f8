// snmp_seeds DIR: writes GetResponse messages with one value of each type the client reads, as seeds
// of the SNMP reply fuzz target.
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Wraps content in one BER item. Content under 128 bytes gets a single length byte; longer content
// gets 0x82 and two length bytes, high byte first, so 300 bytes are written as 82 01 2C. Content
// must stay below 65536 bytes to fit that form.
Bytes Tlv(unsigned char tag, const Bytes& content) {
    Bytes out{tag};
    if (content.size() < 128) {
        out.push_back(static_cast<unsigned char>(content.size()));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<unsigned char>(content.size() >> 8));
        out.push_back(static_cast<unsigned char>(content.size()));
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Builds the message from the inside out, since each enclosing length needs its finished content.
// In the OID, 0x2B is 1*40+3, and 82 C0 11 is one base-128 number: 2*16384 + 64*128 + 17 = 40977.
// A nonzero status also sets the error index to 1, the only binding.
Bytes Reply(unsigned char tag, const Bytes& value, unsigned char status) {
    const Bytes oid = {0x2B, 6, 1, 4, 1, 0x82, 0xC0, 0x11, 1, 1};
    const Bytes vb = Tlv(0x30, Cat({Tlv(0x06, oid), Tlv(tag, value)}));
    const Bytes pdu = Tlv(0xA2, Cat({Tlv(0x02, {0x01, 0x01}), Tlv(0x02, {status}),
                                     Tlv(0x02, {static_cast<unsigned char>(status ? 1 : 0)}), Tlv(0x30, vb)}));
    return Tlv(0x30, Cat({Tlv(0x02, {0}), Tlv(0x04, {'p', 'u', 'b', 'l', 'i', 'c'}), pdu}));
}

}  // namespace

// The directory must already exist, because fopen does not create it.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"integer", Reply(0x02, {0x02, 0x00}, 0)},
        {"text", Reply(0x04, {'T', 'L', '8', '8', '1', '0'}, 0)},
        {"long_text", Reply(0x04, Bytes(300, 'x'), 0)},
        {"oid", Reply(0x06, {0x2B, 6, 1, 4, 1, 0x82, 0xC0, 0x11, 1, 1, 1, 1, 1, 10, 1, 1}, 0)},
        {"null_error", Reply(0x05, {}, 2)},
        {"gauge", Reply(0x42, {0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0)},
        {"address", Reply(0x40, {127, 0, 0, 1}, 0)},
    };
    for (const auto& s : seeds) {
        std::FILE* f = std::fopen((std::string(argv[1]) + "/" + s.first).c_str(), "wb");
        if (!f) return 1;
        std::fwrite(s.second.data(), 1, s.second.size(), f);
        std::fclose(f);
    }
    return 0;
}
