/*
 * Adds, to a list view, an event filter that it owns. While nothing is selected, a Home, End, Up
 * or Down press without Ctrl or Alt selects the first or last row and is consumed. Every other
 * press reaches the view unchanged.
 */
#include "player/tools/ListKeys.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>

namespace {

class FirstRowKeys : public QObject {
public:
    explicit FirstRowKeys(QAbstractItemView* view) : QObject(view), view_(view) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != view_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Up:
        case Qt::Key_Down: break;
        default: return false;
        }
        // With Ctrl the keys move the current row without selecting: left as they are.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        QItemSelectionModel* selection = view_->selectionModel();
        const QAbstractItemModel* model = view_->model();
        // Without a model or selection model, or once anything is selected, the key goes to the
        // view.
        if (!selection || !model || selection->hasSelection()) return false;
        const int rows = model->rowCount(view_->rootIndex());
        // On an empty list, Home asks for row 0 and End for row -1; both indexes are invalid, so
        // the key passes on.
        const QModelIndex row = model->index(key->key() == Qt::Key_End ? rows - 1 : 0, 0, view_->rootIndex());
        if (!row.isValid()) return false;
        selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->scrollTo(row);
        return true;
    }

private:
    QAbstractItemView* view_;
};

}  // namespace

void SelectFirstRowOnKeys(QAbstractItemView* view)
{
    if (!view) return;
    // Parented to the view, the filter is deleted with it.
    view->installEventFilter(new FirstRowKeys(view));
}
