// Build tool: runs the schema file against a new, empty database file and writes the file's
// bytes out as a C++ source file, which the program embeds as its blank database. The schema
// file thus stays the one description of the table.
//
// Usage: memo_blankdb_gen <schema.sql> <output.cpp>

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool ReadWholeFile(const std::string& path, std::string& contents)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool BuildDatabase(const std::string& schema, const std::string& dbPath)
{
    std::remove(dbPath.c_str());
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        char* message = nullptr;
        rc = sqlite3_exec(db, schema.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            std::cerr << "schema: " << (message ? message : sqlite3_errstr(rc)) << '\n';
        }
        sqlite3_free(message);
    } else {
        std::cerr << "cannot create " << dbPath << ": " << sqlite3_errstr(rc) << '\n';
    }
    if (sqlite3_close(db) != SQLITE_OK) {
        rc = SQLITE_ERROR;
    }
    return rc == SQLITE_OK;
}

std::string SourceText(const std::string& bytes)
{
    std::ostringstream out;
    out << "// Generated at build time from UserAccount.sql; do not edit.\n"
           "#include \"store/BlankDatabase.h\"\n\n"
           "namespace {\n\n"
           "alignas(8) const unsigned char kBlankDatabaseBytes["
        << bytes.size() << "] = {\n";
    static const char* const kHex = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out << (i % 16 == 0 ? "    " : " ") << "0x" << kHex[byte >> 4] << kHex[byte & 15] << ',';
        if (i % 16 == 15 || i + 1 == bytes.size()) {
            out << '\n';
        }
    }
    out << "};\n\n"
           "} // namespace\n\n"
           "QByteArrayView BlankDatabase()\n"
           "{\n"
           "    return QByteArrayView(kBlankDatabaseBytes, sizeof kBlankDatabaseBytes);\n"
           "}\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <schema.sql> <output.cpp>\n";
        return 2;
    }
    const std::string schemaPath = argv[1];
    const std::string outputPath = argv[2];
    const std::string dbPath = outputPath + ".db";

    std::string schema;
    if (!ReadWholeFile(schemaPath, schema)) {
        std::cerr << "cannot read " << schemaPath << '\n';
        return 1;
    }
    std::string bytes;
    const bool built = BuildDatabase(schema, dbPath) && ReadWholeFile(dbPath, bytes);
    std::remove(dbPath.c_str());
    if (!built || bytes.size() < 100 ||
        bytes.compare(0, 16, std::string("SQLite format 3\0", 16))) {
        std::cerr << "no database built from " << schemaPath << '\n';
        return 1;
    }

    // Written beside the target and renamed over it, so that an interrupted build never leaves
    // half a source file behind.
    const std::string tempPath = outputPath + ".tmp";
    {
        std::ofstream out(tempPath, std::ios::binary | std::ios::trunc);
        out << SourceText(bytes);
        out.close();
        if (!out) {
            std::cerr << "cannot write " << tempPath << '\n';
            std::remove(tempPath.c_str());
            return 1;
        }
    }
    if (std::rename(tempPath.c_str(), outputPath.c_str()) != 0) {
        std::cerr << "cannot rename " << tempPath << " to " << outputPath << '\n';
        std::remove(tempPath.c_str());
        return 1;
    }
    return 0;
}
