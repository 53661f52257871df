/*
 * Turns the host's bookmark and repeat-section menus, a DVD folder's bookmark files and the header
 * lines of the bookmark store into editor rows, and carries each edit back. Fill picks one of
 * three fillers by mode and by whether a DVD or a file is open, and rebuilds rows_ from nothing
 * each time. Most edits change the menus, files or store first and then refill or clear rows_. On
 * the menu paths a row stands for one menu entry from kFirstEntry on for bookmarks, and two for
 * sections. UpdateBookmarkPath sets path_, which DVD deletes and renames put in front of file
 * names.
 */
#include "player/tools/BookmarkEditor.h"

#include "player/tools/ToolHost.h"
#include "player/units/Bookmarkcommands.h"
#include "player/units/Bookmarkfile.h"
#include "player/units/Dvdfolder.h"
#include "player/units/PlaylistModel.h"

#include <QDir>
#include <QFile>

using bookmarks::IBookmarkMenu;
using bookmarks::kFirstEntry;

namespace {

// One menu entry as Rebuild reads it back: caption, tag and visibility are all it needs to insert
// the entry again.
struct Item {
    QString caption;
    std::int64_t tag;
    bool visible;
};

// The menus take items only at their end: the items from `index` on are
// taken off and put back without `count` of them, or with `index`'s
// caption replaced.
void Rebuild(IBookmarkMenu& menu, int index, int count, const QString* caption = nullptr)
{
    std::vector<Item> kept;
    // Every entry from index to the end is copied before RemoveFrom(index) drops them all.
    for (int i = index; i < menu.Count(); ++i) kept.push_back({menu.Caption(i), menu.ItemTag(i), menu.IsVisible(i)});
    menu.RemoveFrom(index);
    for (size_t k = 0; k < kept.size(); ++k) {
        // Without a caption the first count kept entries are skipped: Rebuild(menu, 3, 2) on seven
        // entries drops 3 and 4 and puts 5 and 6 back at 3 and 4. With a caption nothing is
        // skipped, count is ignored, and only the first entry put back takes the new caption.
        if (!caption && k < size_t(count)) continue;
        // Inserting at Count() appends, so the kept entries keep their order.
        menu.Insert(menu.Count(), k == 0 && caption ? *caption : kept[k].caption, kept[k].tag, kept[k].visible);
    }
}

// A DVD bookmark's caption: "<title> hh:mm:ss <note>".
bool SplitDvdCaption(const QString& caption, QString* title, QString* clock, QString* note)
{
    // The title is the text before the first blank, the clock the eight characters after it, and
    // the note starts after one more character.
    const qsizetype blank = caption.indexOf(QLatin1Char(' '));
    // The clock and the character after it need blank + 10 characters: "T1 00:01:02" has 11 and
    // its blank at 2, so it fails, while "T1 00:01:02 " passes with an empty note.
    if (blank < 0 || caption.size() < blank + 10) return false;
    *title = caption.left(blank);
    *clock = caption.mid(blank + 1, 8);
    *note = caption.mid(blank + 10);
    return true;
}

}  // namespace

TBookmarkEditor::TBookmarkEditor(IToolHost& host) : host_(host) {}

bool TBookmarkEditor::Dvd() const { return host_.DvdMode(); }

bool TBookmarkEditor::FileOpen() const
{
    // A file counts as open only with a graph or a real control and a list index that names a
    // valid playlist entry.
    return (host_.Graph() || host_.HasRealControl()) && host_.PlayList().IsValidIndex(host_.ListIndex());
}

// Delete and SetNote put the DVD folder in front of file names as it stands.
void TBookmarkEditor::UpdateBookmarkPath() { path_ = Dvd() ? host_.DvdDiscFolder() : host_.BookmarkFilePath(); }

QString TBookmarkEditor::CutNote(const QString& note, int bytes)
{
    // The limit counts UTF-8 bytes, not characters.
    const QByteArray text = note.toUtf8();
    if (text.size() <= bytes) return note;
    // A longer note keeps one byte less, and the last byte back when the
    // character starting just inside the cut is two bytes long.
    int end = bytes - 1;
    const auto byte = [&text](int at) { return static_cast<unsigned char>(text.at(at)); };
    // With bytes 30 end starts at 29; when byte 28 leads a two-byte character, end becomes 30 and
    // left(30) keeps that character whole.
    if ((byte(end - 1) & 0xE0) == 0xC0) ++end;
    // Never inside a character: back to the first byte of the one cut.
    while (end > 0 && (byte(end) & 0xC0) == 0x80) --end;
    return QString::fromUtf8(text.left(end));
}

void TBookmarkEditor::Fill()
{
    // With no DVD and no open file the two menu modes leave the rows empty.
    rows_.clear();
    if (mode_ == Mode::Titles)
        FillTitles();
    else if (Dvd())
        FillDvdRows();
    else if (FileOpen())
        FillFileRows();
}

void TBookmarkEditor::FillFileRows()
{
    if (mode_ == Mode::Bookmarks) {
        const IBookmarkMenu& menu = host_.FileBookmarkMenu();
        for (int i = kFirstEntry; i < menu.Count(); ++i) {
            const QString time = bookmarks::TimeText(menu.ItemTag(i));
            // A bookmark the player made is captioned with its time: it has no note.
            const QString caption = menu.Caption(i);
            // Rows are numbered from 1 at kFirstEntry, and the tag becomes the position text.
            rows_.push_back({QString::number(i - kFirstEntry + 1), time, caption == time ? QString() : caption, {}});
        }
        return;
    }
    const IBookmarkMenu& menu = host_.SectionMenu();
    // Each section takes two entries, start then end; the loop stops before an unpaired last
    // entry, and the start entry's caption is the note.
    for (int i = kFirstEntry; i + 1 < menu.Count(); i += 2) {
        const QString span = bookmarks::TimeText(menu.ItemTag(i)) + QLatin1Char('-') +
                             bookmarks::TimeText(menu.ItemTag(i + 1));
        rows_.push_back({QString::number((i - kFirstEntry) / 2 + 1), span, menu.Caption(i), {}});
    }
}

void TBookmarkEditor::FillDvdRows()
{
    if (mode_ == Mode::Bookmarks) {
        const IBookmarkMenu& menu = host_.DvdBookmarkMenu();
        for (int i = kFirstEntry; i < menu.Count(); ++i) {
            Row row;
            // A caption that does not split into title, clock and note gives no row.
            if (!SplitDvdCaption(menu.Caption(i), &row.title, &row.position, &row.note)) continue;
            // source is the bookmark file name derived from the caption; Play, Delete and SetNote
            // use it.
            row.source = dvdfolder::FileNameFromCaption(menu.Caption(i));
            rows_.push_back(row);
        }
        return;
    }
    // The section menu holds the current title's lines of "Repeat.rsm", in file order.
    const IBookmarkMenu& menu = host_.SectionMenu();
    for (int i = kFirstEntry; i + 1 < menu.Count(); i += 2) {
        // On this path the section tags are multiplied by 100 before TimeText, which the file path
        // does not do.
        const QString span = bookmarks::TimeText(menu.ItemTag(i) * 100) + QLatin1Char('-') +
                             bookmarks::TimeText(menu.ItemTag(i + 1) * 100);
        rows_.push_back({QString::number((i - kFirstEntry) / 2 + 1), span, menu.Caption(i), {}});
    }
}

void TBookmarkEditor::FillTitles()
{
    QFile file(host_.BookmarkFilePath());
    // A store over kMaxFileBytes, or one that does not open, leaves the title list empty.
    if (file.size() > bookmarks::kMaxFileBytes || !file.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Only lines starting with '/' are headers: the title is the text between the first and
        // second '/', and the whole line stays in source so Delete can name the block.
        if (!line.startsWith('/')) continue;
        const QString header = QString::fromUtf8(line);
        rows_.push_back({header.section(QLatin1Char('/'), 1, 1), {}, {}, header});
    }
}

bool TBookmarkEditor::MakeBookmark()
{
    bool made = false;
    if (Dvd())
        made = host_.MakeDvdBookmark();
    else if (FileOpen())
        made = host_.AddBookmarkAtPosition();
    // The title list shows no bookmarks, so there it is not refilled.
    if (made && mode_ != Mode::Titles) Fill();
    return made;
}

void TBookmarkEditor::Play(int row)
{
    if (mode_ == Mode::Titles || row < 0 || row >= int(rows_.size())) return;
    if (mode_ == Mode::Bookmarks) {
        if (Dvd())
            host_.LoadResumePoint(rows_[row].source, false);
        else
            host_.BookmarkItemClick(row + kFirstEntry);
        return;
    }
    // An empty section menu is loaded from the disc first, so the click finds the section's start
    // entry: row 1 clicks entry kFirstEntry + 2.
    if (Dvd() && host_.SectionMenu().Count() <= kFirstEntry) host_.LoadDvdSections();
    host_.RepeatSectionClick(2 * row + kFirstEntry);
}

void TBookmarkEditor::SaveFileBlock()
{
    // The block goes only when neither kind is left in it.
    const bool empty = host_.FileBookmarkMenu().Count() <= kFirstEntry && host_.SectionMenu().Count() <= kFirstEntry;
    // SaveBookmarkList gets true only when both menus are empty.
    host_.SaveBookmarkList(empty);
}

void TBookmarkEditor::Delete(int row)
{
    if (row < 0 || row >= int(rows_.size())) return;
    if (mode_ == Mode::Titles) {
        // The store removes the block by its header line, and the row goes without a refill.
        bookmarks::CBookmarkFile(host_.BookmarkFilePath()).Remove(rows_[row].source.toUtf8());
        rows_.erase(rows_.begin() + row);
        return;
    }
    if (Dvd()) {
        if (mode_ == Mode::Bookmarks) {
            // The file the row's menu item stands for.
            if (!path_.isEmpty() && !rows_[row].source.isEmpty()) QFile::remove(path_ + rows_[row].source);
            IBookmarkMenu& menu = host_.DvdBookmarkMenu();
            // The index check keeps Rebuild inside the menu after the file is gone.
            if (row + kFirstEntry < menu.Count()) Rebuild(menu, row + kFirstEntry, 1);
        } else {
            IBookmarkMenu& menu = host_.SectionMenu();
            if (2 * row + kFirstEntry + 1 < menu.Count()) Rebuild(menu, 2 * row + kFirstEntry, 2);
            // Sections are written to the disc and read back, so the menu matches the file before
            // Fill.
            host_.SaveDvdSections(false);
            host_.LoadDvdSections();
        }
        Fill();
        return;
    }
    if (mode_ == Mode::Bookmarks) {
        IBookmarkMenu& menu = host_.FileBookmarkMenu();
        // An out-of-range row leaves the menus and the store as they were.
        if (row + kFirstEntry >= menu.Count()) return;
        Rebuild(menu, row + kFirstEntry, 1);
    } else {
        IBookmarkMenu& menu = host_.SectionMenu();
        if (2 * row + kFirstEntry + 1 >= menu.Count()) return;
        Rebuild(menu, 2 * row + kFirstEntry, 2);
    }
    // The block is saved from the changed menus, and then the rows are refilled from them.
    SaveFileBlock();
    Fill();
}

void TBookmarkEditor::DeleteAll()
{
    if (mode_ == Mode::Titles) {
        // Both menus are emptied and the store file is deleted, which removes every file's block,
        // not just the open one's.
        host_.FileBookmarkMenu().RemoveFrom(kFirstEntry);
        host_.SectionMenu().RemoveFrom(kFirstEntry);
        QFile::remove(host_.BookmarkFilePath());
    } else if (Dvd()) {
        // Without a known disc folder nothing on the DVD path is removed, the menus included.
        if (path_.isEmpty()) return;
        if (mode_ == Mode::Bookmarks) {
            // Only the bookmark files: "Repeat.rsm" and the resume point stay.
            const QStringList files = QDir(path_).entryList({QStringLiteral("*.bmk")}, QDir::Files | QDir::Hidden);
            for (const QString& name : files) QFile::remove(path_ + name);
            host_.DvdBookmarkMenu().RemoveFrom(kFirstEntry);
        } else {
            // Every section lives in this one file, so removing it removes them all.
            QFile::remove(path_ + QLatin1String(dvdfolder::kRepeatFileName));
            host_.SectionMenu().RemoveFrom(kFirstEntry);
        }
    } else {
        (mode_ == Mode::Bookmarks ? host_.FileBookmarkMenu() : host_.SectionMenu()).RemoveFrom(kFirstEntry);
        SaveFileBlock();
    }
    rows_.clear();
}

TBookmarkEditor::NoteAnswer TBookmarkEditor::SetNote(int row, const QString& text)
{
    if (!CanEditNotes() || row < 0 || row >= int(rows_.size())) return NoteAnswer::Failed;
    // The note is cut to kNoteBytes first, so every check below sees the cut text.
    QString note = CutNote(text);
    if (Dvd()) {
        // The note becomes part of a file name.
        if (note.contains(QLatin1Char('/'))) return NoteAnswer::SlashRefused;
        const Row& r = rows_[row];
        // The new caption keeps the row's title and clock, and the file name comes from it just as
        // Fill derives source.
        const QString caption = r.title + QLatin1Char(' ') + r.position + QLatin1Char(' ') + note;
        const QString name = dvdfolder::FileNameFromCaption(caption);
        if (name.isEmpty() || path_.isEmpty()) return NoteAnswer::Failed;
        if (name == r.source) return NoteAnswer::Unchanged;
        // An existing file of that name is never overwritten.
        if (QFile::exists(path_ + name)) return NoteAnswer::NameTaken;
        if (!QFile::rename(path_ + r.source, path_ + name)) return NoteAnswer::Failed;
        IBookmarkMenu& menu = host_.DvdBookmarkMenu();
        // The menu changes only after the rename succeeded; count 0 with a caption replaces just
        // that entry's caption.
        if (row + kFirstEntry < menu.Count()) Rebuild(menu, row + kFirstEntry, 0, &caption);
        Fill();
        return NoteAnswer::Changed;
    }
    // A note never reads as a header or a section line.
    while (note.startsWith(QLatin1Char('/')) || note.startsWith(QLatin1Char('<'))) note.remove(0, 1);
    IBookmarkMenu& menu = host_.FileBookmarkMenu();
    const int index = row + kFirstEntry;
    if (index >= menu.Count()) return NoteAnswer::Failed;
    // An empty note gives the bookmark back its time as caption.
    const QString caption = note.isEmpty() ? bookmarks::TimeText(menu.ItemTag(index)) : note;
    // A caption equal to the menu's is reported as Unchanged and nothing is saved.
    if (caption == menu.Caption(index)) return NoteAnswer::Unchanged;
    Rebuild(menu, index, 0, &caption);
    // false keeps the block, which still holds this bookmark.
    host_.SaveBookmarkList(false);
    Fill();
    return NoteAnswer::Changed;
}
