/*
 * Keeps the server entries in step with two line-based files: ReadLines loads a file's lines,
 * SplitLine parses one into host, port and path, and WriteLines writes every line back through
 * statefile::WriteAtomically. Load builds the entries from the site file and then the user file,
 * recording each entry's source and line index. Add, Edit and Delete read the file again, change
 * one line, write it, and only then update the entries, so the stored line indexes go on matching
 * the file.
 */
#include "ServerList.h"

#include "platform/files/statefile.h"

#include <fstream>
#include <sstream>

namespace {

// A list file is a few hundred lines at most; a larger file is not a list.
constexpr std::streamoff kMaxListBytes = 1 << 20;

// An unopenable file or one over kMaxListBytes yields no lines, so it reads as holding no servers;
// lines keep any trailing "\r".
std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    if (!in) return lines;
    in.seekg(0, std::ios::end);
    if (in.tellg() > kMaxListBytes) return lines;
    in.seekg(0);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string content;
    // Every line, the last one too, ends with "\n", so ReadLines gives back the same number of
    // lines.
    for (const std::string& line : lines) content += line + "\n";
    return statefile::WriteAtomically(path, content) == 0;
}

// For "h,80,/a,b" the host is "h", the port "80" and the path "/a,b": commas after the second one
// stay in the path.
bool SplitLine(std::string line, ServerEntry* entry)
{
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find(',');
    if (first == std::string::npos) return false;
    const std::size_t second = line.find(',', first + 1);
    if (second == std::string::npos) return false;
    entry->host = line.substr(0, first);
    entry->port = line.substr(first + 1, second - first - 1);
    entry->path = line.substr(second + 1);
    return true;
}

}  // namespace

std::string TrimBlanks(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    // Text made only of blanks, or empty, gives an empty string.
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

void CServerList::Load()
{
    entries_.clear();
    // The site file is read first, so its entries come before the user's.
    const std::pair<ServerEntry::Source, std::string> files[] = {{ServerEntry::kSites, SitesPath()},
                                                                 {ServerEntry::kUser, UserPath()}};
    for (const auto& [source, path] : files) {
        const std::vector<std::string> lines = ReadLines(path);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ServerEntry entry;
            if (!SplitLine(lines[i], &entry)) continue;
            entry.source = source;
            // The index counts every line, blank and malformed ones too, matching the vector that
            // Edit and Delete read back.
            entry.line = static_cast<int>(i);
            entries_.push_back(std::move(entry));
        }
    }
    // This fallback keeps source kDefault and line -1, so Edit and Delete refuse it.
    if (entries_.empty())
        entries_.push_back({kDefaultCddbHost, std::to_string(kDefaultCddbPort), kDefaultCddbPath});
}

bool CServerList::Add(const std::string& host, const std::string& port, const std::string& path)
{
    std::vector<std::string> lines = ReadLines(UserPath());
    lines.push_back(TrimBlanks(host) + "," + TrimBlanks(port) + "," + path);
    if (!WriteLines(UserPath(), lines)) return false;
    // Appended to the entries as they stand: the default entry, when it is
    // shown, stays until the list is read again.
    ServerEntry entry;
    entry.host = TrimBlanks(host);
    entry.port = TrimBlanks(port);
    entry.path = path;
    entry.source = ServerEntry::kUser;
    // The appended line is the last of the file just written.
    entry.line = static_cast<int>(lines.size()) - 1;
    entries_.push_back(std::move(entry));
    return true;
}

bool CServerList::Edit(std::size_t index, const std::string& port, const std::string& path)
{
    if (index >= entries_.size() || entries_[index].source != ServerEntry::kUser) return false;
    std::vector<std::string> lines = ReadLines(UserPath());
    const auto line = static_cast<std::size_t>(entries_[index].line);
    // A file that has lost lines since it was read gives false with nothing written.
    if (line >= lines.size()) return false;
    lines[line] = TrimBlanks(entries_[index].host) + "," + TrimBlanks(port) + "," + path;
    if (!WriteLines(UserPath(), lines)) return false;
    entries_[index].port = port;
    entries_[index].path = path;
    return true;
}

bool CServerList::Delete(std::size_t index)
{
    if (index >= entries_.size() || entries_[index].source == ServerEntry::kDefault) return false;
    const ServerEntry::Source source = entries_[index].source;
    const std::string path = source == ServerEntry::kSites ? SitesPath() : UserPath();
    std::vector<std::string> lines = ReadLines(path);
    const auto line = static_cast<std::size_t>(entries_[index].line);
    if (line >= lines.size()) return false;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
    if (!WriteLines(path, lines)) return false;
    // The entries after it in the same file moved up a line.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    for (ServerEntry& entry : entries_)
        if (entry.source == source && entry.line > static_cast<int>(line)) --entry.line;
    // Reading again brings back the default entry when both files hold no server.
    if (entries_.empty()) Load();
    return true;
}

bool CServerList::WriteSites(const std::vector<CddbServer>& servers)
{
    std::vector<std::string> lines;
    for (const CddbServer& server : servers)
        lines.push_back(server.host + "," + std::to_string(server.port) + "," + server.path);
    return WriteLines(SitesPath(), lines);
}
