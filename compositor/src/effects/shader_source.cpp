// Reading a preset's shader file: path rules, size limit, and opening only regular files.

#include "effects/shader_source.hpp"

#include <cerrno>
#include <cstring>
#include <format>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.hpp>

#include "app/text_format.hpp"
#include "config/section.hpp"

namespace halvoren {
namespace {

namespace fs = std::filesystem;

// Reads the shader file named by a configuration key, stopping with one warning at the first
// problem. The text becomes a normalised path, openRegular opens it, and the contents are read in
// pieces and checked before they are handed out. Fd closes the descriptor on every way out, and
// Reporter places each warning at the value. The path is recorded for watching before the file is
// opened, so a failed read still leaves it there.
constexpr size_t kReadPiece = 4096;

// Owns one descriptor, with a negative value meaning none. It cannot be copied, so no descriptor
// is closed twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Must not be given the descriptor it already holds, which would be closed and then kept.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

class Reporter {
public:
    Reporter(const toml::node& node, std::vector<ConfigDiagnostic>& diagnostics)
        : region_(node.source()), diagnostics_(diagnostics) {}
    void operator()(std::string message) const {
        ConfigDiagnostic d;
        d.severity = ConfigDiagnostic::Warning;
        d.message = std::move(message);
        if (region_.path) d.file = *region_.path;
        d.line = region_.begin.line;
        d.column = region_.begin.column;
        diagnostics_.push_back(std::move(d));
    }

private:
    // Refers into the node, so the node must outlive the reporter.
    const toml::source_region& region_;
    std::vector<ConfigDiagnostic>& diagnostics_;
};

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\n\r") == std::string::npos; }

// An inode number is unique only within its device, so both must match.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens the file for reading only once it is known to be a regular file, so
// that a name that leads (through links or not) to a FIFO or a device never
// opens it: a path-only descriptor is checked first, then reopened.
int openRegular(const fs::path& path, struct stat& status, int& error, bool& notRegular) {
    // O_PATH names the file without opening it for reading, which is enough for fstat.
    Fd probe(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (probe.get() < 0) {
        error = errno;
        return -1;
    }
    if (::fstat(probe.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        notRegular = true;
        return -1;
    }
    // Reopening through the probe reaches the very file that was checked, even if the name now
    // leads elsewhere.
    std::string self = formatText("/proc/self/fd/{}", probe.get());
    int fd = ::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) // no /proc: open by name, checked below
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat opened{};
    // The fallback opens by name again, so the result must be the file that was probed. The
    // descriptor is still a plain int here and needs closing by hand.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !sameFile(opened, status)) {
        ::close(fd);
        notRegular = true;
        return -1;
    }
    status = opened;
    return fd;
}

} // namespace

ShaderReadResult readShaderSource(Section& section, std::string_view key, std::vector<ConfigDiagnostic>& diagnostics) {
    ShaderReadResult result;
    const toml::node* node = section.claim(key);
    if (!node) return result;
    Reporter report(*node, diagnostics);

    const std::string* text = stringValue(*node);
    if (!text) {
        report("shader path must be a string");
        return result;
    }
    // A NUL byte would cut the path short when it is passed to open as a C string.
    if (text->empty() || text->find('\0') != std::string::npos) {
        report("shader path must not be empty or contain NUL bytes");
        return result;
    }
    fs::path path(*text);
    if (!path.has_root_directory()) {
        const auto& source = node->source().path;
        if (!source || source->empty()) {
            report("relative shader requires a config source path");
            return result;
        }
        // "../fx/a.frag" in /cfg/main/a.toml becomes /cfg/fx/a.frag once normalised below.
        path = fs::path(*source).parent_path() / path;
    }
    // Works on the text alone and does not follow symbolic links.
    path = path.lexically_normal();
    result.watchPaths.push_back(path);
    const std::string shown = path.string();

    struct stat status{};
    int error = 0;
    bool notRegular = false;
    Fd fd(openRegular(path, status, error, notRegular));
    if (fd.get() < 0) {
        if (notRegular)
            report(formatText("shader file '{}' must be a readable regular file", shown));
        else
            report(formatText("cannot read shader file '{}': {}", shown, std::strerror(error)));
        return result;
    }
    if (static_cast<uintmax_t>(status.st_size) > kMaxShaderSourceBytes) {
        report("shader source exceeds 256 KiB");
        return result;
    }

    std::string source;
    char piece[kReadPiece];
    // The file may grow after the size check, so the loop has its own bound: it holds at most
    // 262144 + 4096 bytes before stopping. A file of exactly 262144 bytes passes.
    while (source.size() <= kMaxShaderSourceBytes) {
        ssize_t n = ::read(fd.get(), piece, sizeof piece);
        if (n < 0) {
            // An interrupted read has delivered nothing and is simply repeated.
            if (errno == EINTR) continue;
            report(formatText("cannot read shader file '{}': {}", shown, std::strerror(errno)));
            return result;
        }
        if (n == 0) break;
        source.append(piece, static_cast<size_t>(n));
    }
    fd.reset();
    if (source.size() > kMaxShaderSourceBytes) {
        report("shader source exceeds 256 KiB");
        return result;
    }
    if (source.empty() || source.find('\0') != std::string::npos || isBlank(source)) {
        report("shader source must not be blank or contain NUL bytes");
        return result;
    }
    result.shader = ShaderReadResult::Shader{std::move(source), std::move(path)};
    return result;
}

} // namespace halvoren
