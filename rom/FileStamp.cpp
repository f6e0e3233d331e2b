#include "rom/FileStamp.h"

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "rom/FileIo.h"
#include "rom/Utf8Names.h"

namespace {

// Size and time alone, without reading the file; none when it cannot be looked at.
std::optional<FileStamp> Outline(const std::filesystem::path& path, std::error_code& error) {
    namespace fs = std::filesystem;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::is_regular_file(status)) return std::nullopt;
    FileStamp stamp;
    stamp.size = fs::file_size(path, error);
    if (error) return std::nullopt;
    const fs::file_time_type time = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    stamp.modified = time.time_since_epoch().count();
    return stamp;
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path, size_t limit) {
    std::error_code error;
    std::optional<FileStamp> stamp = Outline(PathFromUtf8(path), error);
    if (!stamp) return std::nullopt;
    FileBytes bytes;
    std::string message;
    if (!ReadWholeFile(path, bytes, message, limit)) return std::nullopt;
    // The size as read: the file may have changed between the look and the read.
    stamp->size = bytes.size();
    stamp->hash = std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return stamp;
}

std::optional<FileStamp> StampOf(const std::string& path, const uint8_t* content, size_t size, size_t limit) {
    std::error_code error;
    std::optional<FileStamp> stamp = Outline(PathFromUtf8(path), error);
    if (!stamp) return std::nullopt;
    if (stamp->size != size) return StampOf(path, limit);
    stamp->hash = std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(content), size));
    return stamp;
}

bool ChangedSince(const std::string& path, const FileStamp& stamp, size_t limit) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path name = PathFromUtf8(path);
    // Gone, or a link to nothing: what it held is already lost, and no write can lose more.
    if (fs::status(name, error).type() == fs::file_type::not_found) return false;
    const std::optional<FileStamp> outline = Outline(name, error);
    if (!outline) return true;
    if (outline->size != stamp.size || outline->modified != stamp.modified) return true;
    const std::optional<FileStamp> now = StampOf(path, limit);
    return !now || now->hash != stamp.hash;
}
