/*
 * Keeps the editor's rows in one vector and performs each edit on it. Rows come from MakeListItem
 * (the file's state plus its MP3 tag), from list files that CReadList reads into a sink collecting
 * paths, or from a library file. They leave as a play list of paths or as a rewritten library.
 * Edits set Modified through MarkModified. TRowMaker runs MakeListItem over many paths on a thread
 * of its own: it shares a State (mutex, stop flag, count, result vector) with the window's thread,
 * which calls Wait and then TakeItems.
 */
#include "player/tools/ListEditRows.h"

#include "platform/forms/loopwait.h"
#include "platform/paths/paths.h"
#include "player/tools/LibraryFile.h"
#include "player/units/Creadlist.h"
#include "player/units/Ctag.h"
#include "player/units/Playlist.h"

#include <QCollator>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <numeric>
#include <thread>

namespace {

const QString kFolderKind = QStringLiteral("フォルダ");

// DeleteMissing keeps a row only when its path is, at that moment, a file or a folder.
bool ExistingEntry(const QString& path) { return IsExistingFile(path) || IsExistingFolder(path); }

// The file name without its folder and extension.
QString BareTitle(const QString& path)
{
    // Without a slash, lastIndexOf gives -1, so the whole path is the name. Example:
    // "/music/song.mp3" gives "song.mp3", the extension "mp3" is 3 long, and left(8 - 3 - 1) gives
    // "song"; a name with no dot of its own is returned whole.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString extension = GetFileExtension(path);
    if (extension.isEmpty() || !name.contains(QLatin1Char('.'))) return name;
    return name.left(name.size() - extension.size() - 1);
}

// Keeps every entry of a list.
class PathSink : public IListSink {
public:
    // Both callbacks append alike and in order, so the caller cannot tell which kind of entry
    // CReadList reported.
    void AddFileToList(const QString& path) override { paths << path; }
    void AddPathOrPlayList(const QString& path) override { paths << path; }
    QStringList paths;
};

}  // namespace

QStringList TListEditRows::Paths() const
{
    QStringList paths;
    paths.reserve(Count());
    for (const TFileItem& item : items_) paths << item.Path;
    return paths;
}

// Modified is set only when the title really differs; `row` must be a valid index.
void TListEditRows::SetTitle(int row, const QString& title)
{
    TFileItem& item = items_[static_cast<size_t>(row)];
    if (item.Title == title) return;
    item.Title = title;
    MarkModified();
}

// Static and touches no member, which is why TRowMaker's thread may call it. A row is Missing when
// its path is neither a file nor a folder.
TFileItem TListEditRows::MakeListItem(const QString& path, bool readId3v2)
{
    TFileItem item;
    item.Path = path;
    item.Title = BareTitle(path);
    item.KindText = GetFileExtension(path);
    const bool isFile = IsExistingFile(path);
    item.Missing = !isFile && !IsExistingFolder(path);
    // Only existing files whose extension is exactly "mp3" have their tag read. A tag field that
    // is empty after trimming leaves the file-name title, or no artist.
    if (isFile && item.KindText == QLatin1String("mp3")) {
        CMP3Info info(false);
        if (info.ReadTag(path, readId3v2)) {
            const QString title = info.tag.title.trimmed();
            const QString artist = info.tag.artist.trimmed();
            if (!title.isEmpty()) item.Title = title;
            if (!artist.isEmpty()) item.Artist = artist;
        }
    }
    return item;
}

void TListEditRows::AddListItem(const QString& path)
{
    TFileItem item = MakeListItem(path, readId3v2_);
    // HasArtist only ever turns on here; ResetRows and ReplaceRows are what clear or recompute it.
    if (!item.Artist.isEmpty()) HasArtist = true;
    items_.push_back(std::move(item));
}

void TListEditRows::ReplaceRows(std::vector<TFileItem> items)
{
    // ResetRows runs first so that Modified is set; HasArtist is then recomputed from the new rows
    // alone.
    ResetRows();
    items_ = std::move(items);
    HasArtist = std::any_of(items_.begin(), items_.end(), [](const TFileItem& item) { return !item.Artist.isEmpty(); });
}

void TListEditRows::AddFolderRow(const QString& path, const QString& title)
{
    TFileItem item;
    item.Title = title;
    item.KindText = kFolderKind;
    item.Path = path;
    items_.push_back(std::move(item));
}

QStringList TListEditRows::ListFileEntries(const QString& path)
{
    PathSink sink;
    CReadList reader(&sink);
    reader.SetEditorRules(true);
    // Editor rules are on. ListKindForExtension's kind 1 is read with format 1, and every other
    // kind with 0.
    reader.Read(path, ListKindForExtension(GetFileExtension(path)) == 1 ? 1 : 0);
    return sink.paths;
}

void TListEditRows::ReadListFile(const QString& path)
{
    for (const QString& entry : ListFileEntries(path)) AddListItem(entry);
}

void TListEditRows::ReadWplFile(const QString& path)
{
    PathSink sink;
    // Format 2 and the reader's default rules, unlike ListFileEntries.
    CReadList(&sink).Read(path, 2);
    for (const QString& entry : sink.paths) AddListItem(entry);
}

void TListEditRows::AddPathByType(const QString& path)
{
    const int kind = ListKindForExtension(GetFileExtension(path));
    // Kinds 0 and 1 are expanded only in the play-list mode; in a library mode the list file
    // itself becomes one row. Kind 2 is expanded in every mode.
    if ((kind == 0 || kind == 1) && mode_ == kPlayList)
        ReadListFile(path);
    else if (kind == 2)
        ReadWplFile(path);
    else
        AddListItem(path);
}

void TListEditRows::LoadLibrary(const TLibraryFile& file)
{
    // Rows are appended to those already present; Modified and HasArtist are left as they are.
    for (const TLibraryEntry& entry : file.Read()) {
        TFileItem item;
        item.Title = entry.Name;
        item.Path = entry.Path;
        // An existing folder is always a folder row. An existing file keeps its extension only in
        // the library mode; in the folder-library mode it is marked Missing, like a path that no
        // longer exists.
        if (IsExistingFolder(entry.Path))
            item.KindText = kFolderKind;
        else if (mode_ == kLibrary && IsExistingFile(entry.Path))
            item.KindText = GetFileExtension(entry.Path);
        else
            item.Missing = true;
        items_.push_back(std::move(item));
    }
}

// Only paths are written; titles taken from tags or edited are not kept.
bool TListEditRows::WriteListFile(const QString& path) const { return WritePlayListFile(path, Paths()); }

bool TListEditRows::SaveLibrary(const TLibraryFile& file) const
{
    std::vector<TLibraryEntry> entries;
    entries.reserve(items_.size());
    for (const TFileItem& item : items_) entries.push_back({item.Title, item.Path});
    return file.Rewrite(entries);
}

void TListEditRows::Sort(int key)
{
    // A key out of range does nothing, and Modified stays as it was.
    if (key < 0 || key >= kKeyCount) return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode is off, so "track10" sorts before "track2".
    collator.setNumericMode(false);
    // Example: key 5 gives column 2 (artist), and because 5 % 2 is 1 the order is descending.
    const int column = key / 2;
    auto field = [column](const TFileItem& item) -> const QString& {
        switch (column) {
        case 0: return item.Title;
        case 1: return item.KindText;
        case 2: return item.Artist;
        default: return item.Path;
        }
    };
    // Sort keys are made once: a collator's comparison of raw strings costs
    // far more than comparing its keys, and lists run to 100,000 rows.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(items_.size());
    // Folded first: without a locale the collator compares by code and would not ignore case.
    for (const TFileItem& item : items_) keys.push_back(collator.sortKey(field(item).toCaseFolded()));
    std::vector<int> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    const bool descending = key % 2 == 1;
    // Sorting indexes with stable_sort keeps rows with equal keys in their old order in both
    // directions, since descending only flips the comparison.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]);
        return descending ? c > 0 : c < 0;
    });
    std::vector<TFileItem> sorted;
    sorted.reserve(items_.size());
    for (int i : order) sorted.push_back(std::move(items_[static_cast<size_t>(i)]));
    items_ = std::move(sorted);
    // Set even when the order came out unchanged.
    MarkModified();
}

std::vector<int> TListEditRows::MoveRowsUp(const std::vector<int>& selected)
{
    // The selection must be ascending. When the first selected row is already at the top, nothing
    // moves and Modified stays. Example {2,3}: row 2 swaps with 1, then row 3 swaps with 2, which
    // carries the old row 1 down to 3; the result is {1,2}.
    if (selected.empty() || items_.empty() || selected.front() <= 0) return selected;
    std::vector<int> moved;
    moved.reserve(selected.size());
    for (int i : selected) {
        std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(i - 1)]);
        moved.push_back(i - 1);
    }
    MarkModified();
    return moved;
}

std::vector<int> TListEditRows::MoveRowsDown(const std::vector<int>& selected)
{
    if (selected.empty() || items_.empty() || selected.back() >= Count() - 1) return selected;
    std::vector<int> moved(selected.size());
    // Walks from the last selected row so that each swap meets a neighbour already moved. Example
    // with 6 rows and {3,4}: 4 swaps with 5, then 3 with 4, giving {4,5}.
    for (size_t k = selected.size(); k-- > 0;) {
        const int i = selected[k];
        std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(i + 1)]);
        moved[k] = i + 1;
    }
    MarkModified();
    return moved;
}

std::vector<int> TListEditRows::MoveRowsTo(const std::vector<int>& selected, int target)
{
    if (selected.empty()) return selected;
    std::vector<char> chosen(items_.size(), 0);
    for (int i : selected) chosen[static_cast<size_t>(i)] = 1;
    std::vector<TFileItem> moving;
    std::vector<TFileItem> rest;
    moving.reserve(selected.size());
    rest.reserve(items_.size() - selected.size());
    // Where the target row stands among the rows that stay.
    int insertAt = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (chosen[i]) {
            moving.push_back(std::move(items_[i]));
        } else {
            rest.push_back(std::move(items_[i]));
            if (static_cast<int>(i) <= target) insertAt = static_cast<int>(rest.size());
        }
    }
    rest.insert(rest.begin() + insertAt, std::make_move_iterator(moving.begin()),
                std::make_move_iterator(moving.end()));
    items_ = std::move(rest);
    std::vector<int> now(selected.size());
    std::iota(now.begin(), now.end(), insertAt);
    MarkModified();
    return now;
}

QStringList TListEditRows::ShuffledPaths() const
{
    std::vector<int> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    // The order comes from ShuffleIndices on a fresh TPlayList.
    TPlayList().ShuffleIndices(order);
    QStringList paths;
    paths.reserve(Count());
    for (int i : order) paths << items_[static_cast<size_t>(i)].Path;
    return paths;
}

void TListEditRows::Shuffle()
{
    const QStringList paths = ShuffledPaths();
    // Rows are rebuilt from bare paths through AddListItem. Edited titles and library names are
    // lost, and a folder row gets the extension kind that MakeListItem gives instead of the folder
    // kind.
    ResetRows();
    for (const QString& path : paths) AddListItem(path);
    MarkModified();
}

void TListEditRows::Delete(const std::vector<int>& selected)
{
    if (selected.empty()) return;
    std::vector<char> chosen(items_.size(), 0);
    for (int i : selected) chosen[static_cast<size_t>(i)] = 1;
    size_t k = 0;
    // remove_if's predicate gets no index, so it counts its own calls in k to look each row up in
    // chosen.
    const auto end = std::remove_if(items_.begin(), items_.end(), [&](const TFileItem&) { return chosen[k++] != 0; });
    items_.erase(end, items_.end());
    MarkModified();
}

int TListEditRows::DeleteMissing()
{
    const size_t before = items_.size();
    // Checks the file system now, not the Missing flag set when the row was read.
    std::erase_if(items_, [](const TFileItem& item) { return !ExistingEntry(item.Path); });
    const int removed = static_cast<int>(before - items_.size());
    if (removed > 0) MarkModified();
    return removed;
}

int TListEditRows::RemoveDuplicates()
{
    QSet<QString> seen;
    seen.reserve(Count());
    const size_t before = items_.size();
    // The first row with a path stays. Paths must match exactly, so "/A.mp3" and "/a.mp3" both
    // stay.
    std::erase_if(items_, [&](const TFileItem& item) {
        if (seen.contains(item.Path)) return true;
        seen.insert(item.Path);
        return false;
    });
    const int removed = static_cast<int>(before - items_.size());
    if (removed > 0) MarkModified();
    return removed;
}

void TListEditRows::ResetRows()
{
    items_.clear();
    HasArtist = false;
    MarkModified();
}

QString TListEditRows::CountText(int firstSelected, int count)
{
    // Example: CountText(-1, 12) gives "0/12", and CountText(4, 12) gives "5/12".
    return QStringLiteral("%1/%2").arg(firstSelected < 0 ? 0 : firstSelected + 1).arg(count);
}

// ---- making many rows ----

struct TRowMaker::State {
    // Shared by the maker and its thread, so it outlives whichever ends last. The mutex guards
    // finished and items; stop and made are atomics, read without it.
    std::mutex mutex;
    forms::LoopCondition done{forms::LoopCondition::Kind::Own};
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    bool finished = false;
    std::vector<TFileItem> items;
    std::thread thread;
};

TRowMaker::TRowMaker(QStringList paths, bool readId3v2)
    : state_(std::make_shared<State>()), total_(static_cast<int>(paths.size()))
{
    // Rows are built in a local vector and published under the lock only at the end, so TakeItems
    // before then finds none. made grows by one per row, for the progress display.
    state_->thread = std::thread([state = state_, paths = std::move(paths), readId3v2] {
        std::vector<TFileItem> items;
        items.reserve(static_cast<size_t>(paths.size()));
        for (const QString& path : paths) {
            // Checked before each row, so a stop takes effect after the current row; what was made
            // so far is still published, with finished set.
            if (state->stop) break;
            items.push_back(TListEditRows::MakeListItem(path, readId3v2));
            ++state->made;
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        state->items = std::move(items);
        state->finished = true;
        state->done.NotifyAll();
    });
}

TRowMaker::~TRowMaker()
{
    // The stop comes before the join, so the destructor waits for one row at most rather than for
    // every remaining one.
    state_->stop = true;
    state_->thread.join();
}

bool TRowMaker::Wait()
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    // Each row takes a file's state and tag at most: the limit only bounds
    // a file system that stops answering.
    const auto waited =
        state_->done.WaitFor(lock, std::chrono::hours(1), [this] { return state_->finished; });
    // After a Cancel this is false even if the thread had already finished.
    return waited == forms::LoopCondition::Result::Ready && !state_->stop;
}

void TRowMaker::Cancel()
{
    // stop is set before the waiter is woken, so Wait sees it and returns false.
    state_->stop = true;
    state_->done.Cancel();
}

int TRowMaker::Made() const { return state_->made; }

std::vector<TFileItem> TRowMaker::TakeItems()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The rows are moved out; they are meant to be taken once.
    return std::move(state_->items);
}
