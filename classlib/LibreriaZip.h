#pragma once
// libzip, opened at run time the first time an archive is opened or written,
// so that a start of the program does not load it and the cryptography
// library it brings. The build uses libzip's own header, so the calls keep
// their types; only the functions the archive classes call are here.
#include <QString>
#include <zip.h>

namespace fvzip {

struct FunzioniZip {
    int (*zip_close)(zip_t *_Nonnull);
    int (*zip_delete)(zip_t *_Nonnull, zip_uint64_t);
    zip_int64_t (*zip_dir_add)(zip_t *_Nonnull, const char *_Nonnull, zip_flags_t);
    void (*zip_discard)(zip_t *_Nonnull);
    void (*zip_error_clear)(zip_t *_Nonnull);
    int (*zip_error_code_system)(const zip_error_t *_Nonnull);
    int (*zip_error_code_zip)(const zip_error_t *_Nonnull);
    void (*zip_error_fini)(zip_error_t *_Nonnull);
    void (*zip_error_init_with_code)(zip_error_t *_Nonnull, int);
    int (*zip_error_system_type)(const zip_error_t *_Nonnull);
    int (*zip_fclose)(zip_file_t *_Nonnull);
    zip_int64_t (*zip_file_add)(zip_t *_Nonnull, const char *_Nonnull, zip_source_t *_Nonnull, zip_flags_t);
    int (*zip_file_get_external_attributes)(zip_t *_Nonnull, zip_uint64_t, zip_flags_t, zip_uint8_t *_Nullable, zip_uint32_t *_Nullable);
    int (*zip_file_replace)(zip_t *_Nonnull, zip_uint64_t, zip_source_t *_Nonnull, zip_flags_t);
    int (*zip_file_set_encryption)(zip_t *_Nonnull, zip_uint64_t, zip_uint16_t, const char *_Nullable);
    int (*zip_file_set_external_attributes)(zip_t *_Nonnull, zip_uint64_t, zip_flags_t, zip_uint8_t, zip_uint32_t);
    int (*zip_file_set_mtime)(zip_t *_Nonnull, zip_uint64_t, time_t, zip_flags_t);
    zip_file_t *_Nullable (*zip_fopen_index)(zip_t *_Nonnull, zip_uint64_t, zip_flags_t);
    zip_file_t *_Nullable (*zip_fopen_index_encrypted)(zip_t *_Nonnull, zip_uint64_t, zip_flags_t, const char *_Nullable);
    zip_int64_t (*zip_fread)(zip_file_t *_Nonnull, void *_Nonnull, zip_uint64_t);
    zip_error_t *_Nonnull (*zip_get_error)(zip_t *_Nonnull);
    const char *_Nullable (*zip_get_name)(zip_t *_Nonnull, zip_uint64_t, zip_flags_t);
    zip_int64_t (*zip_get_num_entries)(zip_t *_Nonnull, zip_flags_t);
    const char *_Nonnull (*zip_libzip_version)(void);
    zip_int64_t (*zip_name_locate)(zip_t *_Nonnull, const char *_Nonnull, zip_flags_t);
    zip_t *_Nullable (*zip_open)(const char *_Nonnull, int, int *_Nullable);
    int (*zip_set_archive_comment)(zip_t *_Nonnull, const char *_Nullable, zip_uint16_t);
    zip_source_t *_Nullable (*zip_source_buffer)(zip_t *_Nonnull, const void *_Nullable, zip_uint64_t, int);
    zip_source_t *_Nullable (*zip_source_file)(zip_t *_Nonnull, const char *_Nonnull, zip_uint64_t, zip_int64_t);
    void (*zip_source_free)(zip_source_t *_Nullable);
    int (*zip_stat_index)(zip_t *_Nonnull, zip_uint64_t, zip_flags_t, zip_stat_t *_Nonnull);
    void (*zip_stat_init)(zip_stat_t *_Nonnull);
};

// The library's functions, opened once (thread-safe); null when it cannot be
// opened, with the reason in ErroreLibreriaZip().
const FunzioniZip *LibreriaZip();
// Why the library could not be opened, in Italian (empty when it was).
QString ErroreLibreriaZip();
// The functions of the library once LibreriaZip() has found it.
inline const FunzioniZip &libzip() { return *LibreriaZip(); }

} // namespace fvzip
