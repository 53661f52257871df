/*
 * Runs the open-file dialog with two extra check boxes. A filter in "name|patterns" form is
 * converted once, by SetFilter, into Qt name filters whose letters match either case. Execute asks
 * the process-wide answerer when one is set; otherwise it runs a non-native QFileDialog with the
 * boxes added to its layout. On success the chosen files, the box states and the chosen filter are
 * stored back into `request_`, so the next Execute starts from them.
 */
#include "player/units/Opendialogex.h"

#include "platform/dialogs/filedialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>

namespace {

// Shared by every TOpenDialogEx; while it is set, no dialog is shown at all.
TOpenDialogEx::Answerer g_answerer;

// Characters that Qt's name-filter syntax carries inside "( )".
bool IsFilterChar(QChar c)
{
    // Non-ASCII characters are rejected before the letter test, so only ASCII letters and digits
    // pass it.
    if (c.unicode() >= 128) return false;
    if (c.isLetterOrNumber()) return true;
    static const QString kAllowed = QStringLiteral("_.*?-~!#$%&=^@{}");
    return kAllowed.contains(c);
}

}  // namespace

// Passing an empty answerer brings the real dialog back.
void TOpenDialogEx::SetAnswerer(Answerer answerer) { g_answerer = std::move(answerer); }

TOpenDialogEx::TOpenDialogEx(QWidget* owner) : owner_(owner)
{
    request_.title = QStringLiteral("開く");
    request_.folderCaption = QStringLiteral("同じフォルダのメディア ファイルも追加する");
    request_.appendCaption = QStringLiteral("再生リストに追加する");
}

void TOpenDialogEx::SetFilter(const QString& filter) { request_.nameFilters = ToNameFilters(filter); }

// Example: " *.Mp3 " becomes "*.[mM][pP]3", and both "*.*" and "*" become "*". Any character
// outside the allowed set, such as an inner space, makes the whole pattern empty, so the caller
// drops it.
QString TOpenDialogEx::CaseBlindPattern(const QString& pattern)
{
    const QString p = pattern.trimmed();
    if (p.isEmpty()) return {};
    if (p == QLatin1String("*.*") || p == QLatin1String("*")) return QStringLiteral("*");
    QString out;
    for (QChar c : p) {
        if (!IsFilterChar(c)) return {};
        if (c.isLetter() && c.toLower() != c.toUpper()) {
            out += QLatin1Char('[');
            out += c.toLower();
            out += c.toUpper();
            out += QLatin1Char(']');
        } else {
            out += c;
        }
    }
    return out;
}

// Example: "Media|*.mp4;*.MP4|All|*.*" becomes "Media (*.[mM][pP]4)" and "All (*)", because the
// two mp4 patterns convert to the same text and the duplicate is dropped. A trailing unpaired part
// is ignored, a pair with no usable pattern is skipped, and an empty name is replaced by the
// pattern text.
QStringList TOpenDialogEx::ToNameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& raw : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString p = CaseBlindPattern(raw);
            if (!p.isEmpty() && !patterns.contains(p)) patterns << p;
        }
        if (patterns.isEmpty()) continue;
        QString name = parts.at(i).trimmed();
        if (name.isEmpty()) name = parts.at(i + 1).trimmed();
        result << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

bool TOpenDialogEx::Execute()
{
    // A rejected answer or one with no files returns false and leaves `files_` and the box states
    // as they were.
    if (g_answerer) {
        const Answer answer = g_answerer(request_);
        if (!answer.accepted || answer.files.isEmpty()) return false;
        files_ = answer.files;
        request_.folderChecked = answer.folderChecked;
        request_.appendChecked = answer.appendChecked;
        return true;
    }

    const QString folder = !request_.initialDir.isEmpty() && QFileInfo(request_.initialDir).isDir()
                               ? request_.initialDir
                               : QDir::homePath();
    QFileDialog dialog(owner_, request_.title, folder);
    // Non-native, so the dialog has a Qt layout that the check boxes can join.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request_.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!request_.nameFilters.isEmpty()) {
        dialog.setNameFilters(request_.nameFilters);
        // `filterIndex` is 1-based; 0 or an out-of-range value leaves Qt's default filter
        // selected.
        const int index = request_.filterIndex - 1;
        if (index >= 0 && index < request_.nameFilters.size()) dialog.selectNameFilter(request_.nameFilters.at(index));
    }

    // The boxes are children of the dialog and die with it, so their states are read before
    // Execute returns.
    auto* folderBox = new QCheckBox(request_.folderCaption, &dialog);
    folderBox->setObjectName(QStringLiteral("FolderCheck"));
    folderBox->setChecked(request_.folderChecked);
    folderBox->setVisible(request_.folderVisible);
    auto* appendBox = new QCheckBox(request_.appendCaption, &dialog);
    appendBox->setObjectName(QStringLiteral("AppendCheck"));
    appendBox->setChecked(request_.appendChecked);
    appendBox->setVisible(request_.appendVisible);
    // Qt's own dialog lays itself out in a grid: the boxes go below it.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        const int row = grid->rowCount();
        grid->addWidget(folderBox, row, 0, 1, -1);
        grid->addWidget(appendBox, row + 1, 0, 1, -1);
    }

    dialogs::FitFileDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    files_ = chosen;
    request_.folderChecked = folderBox->isChecked();
    request_.appendChecked = appendBox->isChecked();
    // The chosen filter maps back to a 1-based index; a filter not found in the list leaves the
    // old index.
    const int chosenFilter = request_.nameFilters.indexOf(dialog.selectedNameFilter());
    if (chosenFilter >= 0) request_.filterIndex = chosenFilter + 1;
    return true;
}
