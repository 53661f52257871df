/*
 * Backs the decoder page: six combo boxes of decoder names by kind, an audio output list, and a
 * popup menu that opens the decoders' property pages. Fill shows only the stored name in each
 * list. A kind's catalogue is looked up at its first drop-down and cached in entries_, and
 * ShowAllClick clears that cache so the next drop-down uses the new rank setting. Change keeps
 * names_, index_ and ids_ in step and refuses a choice the kind's video or audio partner already
 * holds. Index 0 of each decoder list is the default item, so catalogue entry i sits at index i +
 * 1.
 */
#include "player/tools/DecoderLists.h"

#include "platform/dialogs/dialogs.h"
#include "platform/media/decoders.h"
#include "platform/media/elements.h"
#include "player/units/Zodlg.h"

#include <gst/gst.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QMenu>

namespace {

const QString kDefault = QStringLiteral("初期値");
// Sixteen zero bytes: the id given for the default item or for an index past the catalogue.
const QByteArray kZeroId(16, '\0');

// The MPEG-2 and DVD lists pair video with audio: one decoder may not serve both.
int Partner(int kind)
{
    // Kinds 2 and 3 (MPEG-2 video and audio) and 4 and 5 (DVD video and audio) are partners; any
    // other kind gets -1 and no check.
    switch (kind) {
    case 2: return 3;
    case 3: return 2;
    case 4: return 5;
    case 5: return 4;
    default: return -1;
    }
}

// The outside decoder families whose own setting dialogs the library shows:
// the tag tells which dialog (3 the Sonic one, else ShowDecoderDlg(tag != 0)).
struct OutsideDecoder {
    const char* name;
    int tag;
};
const OutsideDecoder kOutsideDecoders[] = {
    {"InterVideo Video Decoder", 1},
    {"CyberLink Video/SP Decoder", 0},
    {"Sonic CinemasterR DS Video Decoder", 3},
};

void ShowOutsideDecoderDialog(int tag)
{
    TZodlgLibrary library;
    if (tag == 3) {
        // An export that the lookup does not find shows nothing.
        if (auto show = library.Find<ShowDialogProc>("ShowSonicDecoderDlg")) show();
    } else if (auto show = library.Find<ShowDecoderDlgProc>("ShowDecoderDlg")) {
        show(tag != 0);
    }
}

// The decoder's pages on a new element of its factory, captioned with the
// decoder's name: they start from what the user set before, and what is set
// when they close is the decoder's for every graph built after.
void ShowProperties(const media::CatalogueEntry& decoder, QWidget* owner)
{
    GstElement* element = media::MakeCatalogueElement(decoder.factory);
    if (!element) return;
    media::ApplyDecoderSettings(element);
    if (std::unique_ptr<QDialog> dialog = media::CreatePropertyDialog(element, owner)) {
        dialog->setWindowTitle(decoder.name);
        dialog->exec();
        // Settings are stored only when a dialog was made, after it closes; the element is
        // released either way.
        media::StoreDecoderSettings(element);
    }
    gst_object_unref(element);
}

}  // namespace

TDecoderLists::TDecoderLists(const std::array<QComboBox*, kKinds>& lists, QCheckBox* showAll, QComboBox* audio,
                             QWidget* owner)
    : lists_(lists), showAll_(showAll), audioList_(audio), owner_(owner)
{
}

TDecoderLists::~TDecoderLists() { delete menu_; }

bool TDecoderLists::AnyRank() const { return showAll_->isChecked(); }

void TDecoderLists::Fill(const std::array<QString, kKinds>& names)
{
    names_ = names;
    for (int kind = 0; kind < kKinds; ++kind) {
        QComboBox* list = lists_[kind];
        list->clear();
        // Until it is dropped down each list holds one item, the stored name or the default
        // caption, so index_ starts at 0 either way.
        list->addItem(names_[kind].isEmpty() ? kDefault : names_[kind]);
        list->setCurrentIndex(0);
        index_[kind] = 0;
    }
}

void TDecoderLists::DropDown(int kind)
{
    QComboBox* list = lists_[kind];
    // A list with one item is filled now; a filled list keeps its items and only its index is
    // recorded.
    if (list->count() <= 1) {
        // The shown text is kept so the same decoder is selected again by name: a stored decoder
        // at catalogue place 4 ends up at index 5.
        const QString kept = list->currentText();
        list->clear();
        list->addItem(kDefault);
        // The catalogue is read once per kind until ShowAllClick resets it.
        if (!entries_[kind]) entries_[kind] = media::MatchingDecoders(kind, AnyRank());
        for (const media::CatalogueEntry& e : *entries_[kind]) {
            list->addItem(e.name);
            if (e.name == kept) list->setCurrentIndex(list->count() - 1);
        }
        if (list->currentIndex() < 0) list->setCurrentIndex(0);
    }
    index_[kind] = list->currentIndex();
}

void TDecoderLists::Change(int kind)
{
    QComboBox* list = lists_[kind];
    const int index = list->currentIndex();
    // The default item gives an empty name, which never clashes.
    const QString name = index >= 1 ? list->itemText(index) : QString();
    const int partner = Partner(kind);
    if (partner >= 0 && !name.isEmpty() && name == names_[partner]) {
        MessageBox(owner_, QStringLiteral("デコーダーが重複します"), QStringLiteral("警告"),
                   MB_ICONEXCLAMATION | MB_TOPMOST);
        // On a clash the previous choice comes back and nothing is recorded.
        list->setCurrentIndex(index_[kind]);
        return;
    }
    names_[kind] = name;
    index_[kind] = index;
    // ids_ changes only once the kind's catalogue is known; before the first drop-down it keeps
    // its value.
    if (entries_[kind])
        ids_[kind] = index >= 1 && index - 1 < int(entries_[kind]->size()) ? (*entries_[kind])[index - 1].classId
                                                                          : kZeroId;
}

std::optional<QByteArray> TDecoderLists::ChosenId(int kind) const
{
    // Before the first drop-down the list shows only the stored name, so whatever ids_ holds is
    // returned.
    if (!entries_[kind]) return ids_[kind];
    const int index = lists_[kind]->currentIndex();
    return index >= 1 && index - 1 < int(entries_[kind]->size()) ? (*entries_[kind])[index - 1].classId : kZeroId;
}

void TDecoderLists::ShowAllClick()
{
    for (auto& e : entries_) e.reset();
    // Fill(names_) puts each list back to one item showing the current choice.
    Fill(names_);
}

QMenu* TDecoderLists::PropertyMenu()
{
    // The menu is built once and reused, so its items follow the rank setting at the first call.
    if (menu_) return menu_;
    menu_ = new QMenu(owner_);
    menu_->setObjectName(QStringLiteral("PopupMenu2"));
    static const char* const kGroups[][2] = {{"MiMPEG1V", "MPEG-1 Video"}, {"MiMPEG1A", "MPEG-1 Audio"},
                                             {"MiMPEG2V", "MPEG-2 Video"}, {"MiMPEG2A", "MPEG-2 Audio"},
                                             {"MiDVDV", "DVD Video"},      {"MiDVDA", "DVD Audio"}};
    std::array<QMenu*, 6> groups{};
    for (int kind = 0; kind < 6; ++kind) {
        groups[kind] = menu_->addMenu(QString::fromUtf8(kGroups[kind][1]));
        groups[kind]->setObjectName(QString::fromUtf8(kGroups[kind][0]));
    }
    menu_->addSeparator()->setObjectName(QStringLiteral("N1"));
    QMenu* outside = menu_->addMenu(QStringLiteral("設定"));
    outside->setObjectName(QStringLiteral("N2"));
    // The outside submenu shows only once an MPEG-2 video decoder matches a name in
    // kOutsideDecoders.
    outside->menuAction()->setVisible(false);
    for (int kind = 0; kind < 6; ++kind) {
        const std::vector<media::CatalogueEntry> found = media::MatchingDecoders(kind, AnyRank());
        for (const media::CatalogueEntry& e : found) {
            QAction* item = groups[kind]->addAction(e.name);
            // Each item captures its catalogue entry by value and opens pages on a new element of
            // that factory.
            QObject::connect(item, &QAction::triggered, menu_, [e, this] { ShowProperties(e, owner_); });
            if (kind != 2) continue;
            for (const OutsideDecoder& d : kOutsideDecoders) {
                if (e.name != QLatin1String(d.name)) continue;
                const int tag = d.tag;
                QObject::connect(outside->addAction(e.name), &QAction::triggered, menu_,
                                 [tag] { ShowOutsideDecoderDialog(tag); });
                outside->menuAction()->setVisible(true);
            }
        }
    }
    return menu_;
}

void TDecoderLists::FillAudio(const QString& stored)
{
    // The audio list is filled once; the device named stored becomes selected.
    if (audio_) return;
    audio_ = media::AudioOutputDevices();
    for (const media::CatalogueEntry& e : *audio_) {
        audioList_->addItem(e.name);
        if (e.name == stored) audioList_->setCurrentIndex(audioList_->count() - 1);
    }
}

QByteArray TDecoderLists::AudioId() const
{
    const int index = audioList_->currentIndex();
    // Index 0 and indexes past the device list give kZeroId.
    if (!audio_ || index < 1 || index - 1 >= int(audio_->size())) return kZeroId;
    return (*audio_)[index - 1].classId;
}
