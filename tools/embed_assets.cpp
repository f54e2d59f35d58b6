// Build step: turns the built page (a directory) and the raw window icon into
// a C++ source holding each file as a Brotli stream under its key, the
// allowed-script hash of the page's module script, and the icon's pixels.
//
//   embed_assets <page-dir> <icon.rgba> <output.cpp>
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Failure {
    std::string message;
};

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure{"cannot read " + path.string()};
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool is_text(const std::string& key) {
    for (const char* ext : {".html", ".js", ".css", ".svg", ".json", ".txt"})
        if (key.ends_with(ext)) return true;
    return false;
}

Bytes compress(const Bytes& plain, bool text) {
    std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
    if (size == 0) size = plain.size() + 1024;
    Bytes out(size);
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                               plain.size(), plain.data(), &size, out.data()))
        throw Failure{"Brotli compression failed"};
    out.resize(size);
    return out;
}

// "'sha256-<Base64 of the SHA-256 digest>'"
std::string script_source_hash(const Bytes& plain) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(plain.data(), plain.size(), digest, &length, EVP_sha256(), nullptr))
        throw Failure{"SHA-256 failed"};
    std::string b64(4 * ((length + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest, static_cast<int>(length));
    b64.resize(static_cast<std::size_t>(n));
    return "'sha256-" + b64 + "'";
}

std::optional<std::string> attribute(const std::string& tag, const std::string& name) {
    for (const char quote : {'"', '\''}) {
        const std::string lead = " " + name + "=" + quote;
        auto at = tag.find(lead);
        if (at == std::string::npos) continue;
        at += lead.size();
        const auto end = tag.find(quote, at);
        if (end != std::string::npos) return tag.substr(at, end - at);
    }
    return std::nullopt;
}

// The key of the entry page's module script.
std::string module_script_key(const Bytes& index_html) {
    std::string html(index_html.begin(), index_html.end());
    std::string lower = html;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (std::size_t at = lower.find("<script"); at != std::string::npos; at = lower.find("<script", at + 1)) {
        const auto end = lower.find('>', at);
        if (end == std::string::npos) break;
        const std::string tag = html.substr(at, end - at);
        const std::string tag_lower = lower.substr(at, end - at);
        auto type = attribute(tag_lower, "type");
        auto src = attribute(tag, "src");
        if (type && *type == "module" && src) return src->front() == '/' ? *src : "/" + *src;
    }
    throw Failure{"index.html has no module script with a src attribute"};
}

// A string literal of the bytes, wrapped into lines.
void write_literal(std::ostream& out, const Bytes& bytes) {
    std::size_t column = 0;
    out << '"';
    for (std::uint8_t b : bytes) {
        if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\' && b != '?') {
            out << static_cast<char>(b);
            column += 1;
        } else {
            // Always three digits, so a digit after it cannot join the escape.
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\%03o", b);
            out.write(esc, 4);
            column += 4;
        }
        if (column >= 120) {
            out << "\"\n\"";
            column = 0;
        }
    }
    out << '"';
}

struct Asset {
    std::string key;
    Bytes compressed;
};

void run(const fs::path& page_dir, const fs::path& icon_path, const fs::path& output) {
    if (!fs::is_directory(page_dir)) throw Failure{page_dir.string() + " is not a directory"};
    std::vector<Asset> assets;
    std::optional<Bytes> index_html;
    std::vector<std::pair<std::string, Bytes>> plain_files;
    for (const auto& entry : fs::recursive_directory_iterator(page_dir)) {
        if (!entry.is_regular_file()) continue;
        std::string key = fs::relative(entry.path(), page_dir).generic_string();
        key.insert(key.begin(), '/');
        const bool plain_name = std::all_of(key.begin(), key.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-';
        });
        if (!plain_name) throw Failure{"unexpected characters in the file name " + key};
        plain_files.emplace_back(key, read_file(entry.path()));
    }
    std::sort(plain_files.begin(), plain_files.end());
    for (const auto& [key, plain] : plain_files) {
        if (key == "/index.html") index_html = plain;
        assets.push_back({key, compress(plain, is_text(key))});
    }
    if (!index_html) throw Failure{"the page has no index.html"};
    const std::string script_key = module_script_key(*index_html);
    auto script =
        std::find_if(plain_files.begin(), plain_files.end(), [&](const auto& f) { return f.first == script_key; });
    if (script == plain_files.end()) throw Failure{"index.html names " + script_key + ", which the page does not hold"};
    const std::string hash = script_source_hash(script->second);

    const Bytes icon = read_file(icon_path);
    if (icon.size() != 32 * 32 * 4) throw Failure{icon_path.string() + " must hold 4096 bytes of 32 x 32 RGBA"};

    std::ostringstream out;
    out << "// Generated by tools/embed_assets.cpp from the built page. Do not edit.\n"
        << "#include \"shell/embedded_page.hpp\"\n\nnamespace tarnvik::shell::embedded {\nnamespace {\n\n";
    for (std::size_t i = 0; i < assets.size(); ++i) {
        out << "// " << assets[i].key << "\nconst std::uint8_t asset_" << i << "[] =\n";
        write_literal(out, assets[i].compressed);
        out << ";\n\n";
    }
    out << "const AssetEntry entries[] = {\n";
    for (std::size_t i = 0; i < assets.size(); ++i)
        out << "    {\"" << assets[i].key << "\", {asset_" << i << ", sizeof asset_" << i << " - 1}},\n";
    out << "};\n\nconst std::uint8_t icon[] =\n";
    write_literal(out, icon);
    out << ";\n\n}  // namespace\n\n"
        << "std::span<const AssetEntry> page_assets() { return entries; }\n"
        << "std::string_view allowed_script_hash() { return \"" << hash << "\"; }\n"
        << "std::span<const std::uint8_t> window_icon_rgba() { return {icon, sizeof icon - 1}; }\n\n"
        << "}  // namespace tarnvik::shell::embedded\n";

    // Written beside and renamed, so a failed run leaves no half file behind.
    const fs::path partial = output.string() + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file.flush()) throw Failure{"cannot write " + partial.string()};
    }
    fs::rename(partial, output);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: embed_assets <page-dir> <icon.rgba> <output.cpp>\n");
        return 2;
    }
    try {
        run(argv[1], argv[2], argv[3]);
    } catch (const Failure& f) {
        std::fprintf(stderr, "embed_assets: %s\n", f.message.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "embed_assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
