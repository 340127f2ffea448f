// The registry form: one REG_SZ value per option under a root key's subkey (HKEY_LOCAL_MACHINE unless
// another root is named).
#include "core/options/qbxopt.h"
#include "core/options/qbxopt_internal.h"
#include "platform/win32/win32.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace qbxopt_detail;

namespace {

// Long enough for any value name the registry allows.
constexpr DWORD kNameCapacity = 16384;
constexpr DWORD kFirstDataSize = 256;

struct RegistrySave {
    HKEY key;
    uint32_t style;
    LONG result = ERROR_SUCCESS;
};

int SaveValue(QBXopt_node* node, void* context) {
    auto* save = static_cast<RegistrySave*>(context);
    // A pointer means nothing to another process, so pointer options stay out like aliases.
    if (node->type == qbxopt_alias || IsPointer(node)) return 0;
    const char* text = node->value;
    if (node->type == qbxopt_boolean && *text && (save->style & QBXOPT_BOOL_DIGITS)) text = text[0] == 't' ? "1" : "0";
    save->result = RegSetValueExA(save->key, node->key, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                  DWORD(std::strlen(text) + 1));
    return save->result == ERROR_SUCCESS ? 0 : 1;
}

// Sets one value read from the registry; pointer options are never set from text.
void LoadValue(QBXopt_db* db, const char* name, std::vector<char>& data, DWORD size) {
    if (size >= data.size()) data.resize(size + 1);
    data[size] = '\0';  // a value stored without its terminator still ends here
    QBXopt_node* node = qbxopt_find(db, name);
    if (node && IsPointer(node)) return;
    qbxopt_put(db, name, data.data());
}

}  // namespace

extern "C" {

int32_t qbxopt_ressave(QBXopt_db* db, const char* subkey, uint32_t style, int create) {
    return qbxopt_ressave_under(db, HKEY_LOCAL_MACHINE, subkey, style, create);
}

int32_t qbxopt_resload(QBXopt_db* db, const char* subkey) {
    return qbxopt_resload_under(db, HKEY_LOCAL_MACHINE, subkey);
}

int32_t qbxopt_ressave_under(QBXopt_db* db, void* root, const char* subkey, uint32_t style, int create) {
    if (!db || !subkey) return ERROR_INVALID_PARAMETER;
    HKEY key = nullptr;
    LONG result;
    if (create) {
        SECURITY_DESCRIPTOR descriptor;
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, TRUE};
        DWORD disposition = 0;
        char keyClass[] = "String";
        result = RegCreateKeyExA(static_cast<HKEY>(root), subkey, 0, keyClass, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                 &attributes, &key, &disposition);
    } else {
        result = RegOpenKeyExA(static_cast<HKEY>(root), subkey, 0, KEY_WRITE, &key);
    }
    if (result != ERROR_SUCCESS) {
        SetError(db, "Error in call to RegCreateKeyEx or RegOpenKeyEx in qbxopt_ressave");
        return result;
    }
    RegistrySave save{key, style};
    if (EachInOrder(db->root, SaveValue, &save) != 0) SetError(db, "Error in call to RegSetValueEx in qbxopt_ressave");
    RegCloseKey(key);
    return save.result;
}

int32_t qbxopt_resload_under(QBXopt_db* db, void* root, const char* subkey) {
    if (!db || !subkey) return ERROR_INVALID_PARAMETER;
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(static_cast<HKEY>(root), subkey, 0, KEY_READ, &key);
    if (result != ERROR_SUCCESS) {
        SetError(db, "Error in call to RegOpenKeyEx in qbxopt_resload");
        return result;
    }
    std::vector<char> name(kNameCapacity);
    std::vector<char> data(kFirstDataSize);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = kNameCapacity;
        DWORD size = DWORD(data.size() - 1);
        DWORD type = 0;
        result = RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type,
                               reinterpret_cast<BYTE*>(data.data()), &size);
        if (result == ERROR_MORE_DATA) {
            // The data did not fit: enlarge the buffer to the size reported and read the value again.
            data.resize(size_t(size) + 1);
            size = DWORD(data.size() - 1);
            result = RegQueryValueExA(key, name.data(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
            if (result != ERROR_SUCCESS) {
                RegCloseKey(key);
                return -1;
            }
        }
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS) {
            RegCloseKey(key);
            return result;
        }
        LoadValue(db, name.data(), data, size);
    }
    RegCloseKey(key);
    return ERROR_SUCCESS;
}

}  // extern "C"
