// The archive library is loaded when the first archive is opened, not with the
// program: it brings a cryptography library and a compressor of its own along,
// which every start would otherwise page in and relocate before main, although
// only the backup, the exam packages and the import open archives. These are
// the functions the archiver (archive.cpp) calls, each passed to the library's
// own, which is looked up in the loaded library itself (never in the program,
// so a program that also links the library directly still gets it once).

#include <zip.h>

#include <dlfcn.h>
#include <mutex>

namespace {

// Every function the archiver calls, listed once for the table and its lookup.
#define ZEP_ZIP_FUNCTIONS(X)            \
    X(zip_close)                        \
    X(zip_discard)                      \
    X(zip_get_error)                    \
    X(zip_error_fini)                   \
    X(zip_error_init_with_code)         \
    X(zip_error_strerror)               \
    X(zip_fclose)                       \
    X(zip_file_add)                     \
    X(zip_file_get_external_attributes) \
    X(zip_fopen_index)                  \
    X(zip_fread)                        \
    X(zip_get_num_entries)              \
    X(zip_open)                         \
    X(zip_set_file_compression)         \
    X(zip_source_file)                  \
    X(zip_source_free)                  \
    X(zip_stat_index)                   \
    X(zip_stat_init)

struct Library {
    void* handle = nullptr;
#define ZEP_ZIP_SLOT(name) decltype(&::name) name = nullptr;
    ZEP_ZIP_FUNCTIONS(ZEP_ZIP_SLOT)
#undef ZEP_ZIP_SLOT
};

// Loaded once; null when the library or one of its functions is missing.
const Library* library()
{
    static Library lib;
    static const Library* loaded = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        lib.handle = dlopen(ZEP_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!lib.handle)
            return;
        bool all = true;
        auto find = [&all](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(lib.handle, name));
            all = all && slot;
        };
#define ZEP_ZIP_FIND(name) find(lib.name, #name);
        ZEP_ZIP_FUNCTIONS(ZEP_ZIP_FIND)
#undef ZEP_ZIP_FIND
        if (all)
            loaded = &lib;
    });
    return loaded;
}

constexpr const char* kNotLoaded = "arşiv kitaplığı (" ZEP_LIBZIP_SONAME ") yüklenemedi";

}  // namespace

extern "C" {

// Without the library no archive opens (zip_open fails), so the other
// functions are reached only through an open archive; the error texts are the
// ones the caller shows when the opening fails.
zip_t* zip_open(const char* path, int flags, int* errorp)
{
    if (const Library* l = library())
        return l->zip_open(path, flags, errorp);
    if (errorp)
        *errorp = ZIP_ER_OPEN;
    return nullptr;
}

void zip_error_init_with_code(zip_error_t* error, int code)
{
    if (const Library* l = library()) {
        l->zip_error_init_with_code(error, code);
        return;
    }
    error->zip_err = code;
    error->sys_err = 0;
    error->str = nullptr;
}

const char* zip_error_strerror(zip_error_t* error)
{
    const Library* l = library();
    return l ? l->zip_error_strerror(error) : kNotLoaded;
}

void zip_error_fini(zip_error_t* error)
{
    if (const Library* l = library())
        l->zip_error_fini(error);
}

int zip_close(zip_t* za)
{
    return library()->zip_close(za);
}

void zip_discard(zip_t* za)
{
    library()->zip_discard(za);
}

zip_error_t* zip_get_error(zip_t* za)
{
    return library()->zip_get_error(za);
}

int zip_fclose(zip_file_t* f)
{
    return library()->zip_fclose(f);
}

zip_int64_t zip_file_add(zip_t* za, const char* name, zip_source_t* source, zip_flags_t flags)
{
    return library()->zip_file_add(za, name, source, flags);
}

int zip_file_get_external_attributes(zip_t* za, zip_uint64_t index, zip_flags_t flags, zip_uint8_t* opsys,
                                     zip_uint32_t* attributes)
{
    return library()->zip_file_get_external_attributes(za, index, flags, opsys, attributes);
}

zip_file_t* zip_fopen_index(zip_t* za, zip_uint64_t index, zip_flags_t flags)
{
    return library()->zip_fopen_index(za, index, flags);
}

zip_int64_t zip_fread(zip_file_t* f, void* buffer, zip_uint64_t length)
{
    return library()->zip_fread(f, buffer, length);
}

zip_int64_t zip_get_num_entries(zip_t* za, zip_flags_t flags)
{
    return library()->zip_get_num_entries(za, flags);
}

int zip_set_file_compression(zip_t* za, zip_uint64_t index, zip_int32_t method, zip_uint32_t flags)
{
    return library()->zip_set_file_compression(za, index, method, flags);
}

zip_source_t* zip_source_file(zip_t* za, const char* name, zip_uint64_t start, zip_int64_t length)
{
    return library()->zip_source_file(za, name, start, length);
}

void zip_source_free(zip_source_t* source)
{
    if (const Library* l = library())
        l->zip_source_free(source);
}

int zip_stat_index(zip_t* za, zip_uint64_t index, zip_flags_t flags, zip_stat_t* st)
{
    return library()->zip_stat_index(za, index, flags, st);
}

void zip_stat_init(zip_stat_t* st)
{
    if (const Library* l = library())
        l->zip_stat_init(st);
}

}  // extern "C"
