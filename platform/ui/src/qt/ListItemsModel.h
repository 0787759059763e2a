#pragma once
// The rows of a list box or of a combo box's list for Qt's views: a model
// that reads the control's items (ListControls.h). Its row count follows
// the control's changes (Refresh), so a view hears each as Qt's models tell;
// items added at the end are told together when the view next needs its
// rows (Flush), since telling 100,000 appends one by one costs more than
// keeping them. Heights, checks and enabling are the control's own.
#include <QAbstractListModel>

#include <memory>

#include "controls/ListControls.h"

namespace plat::ui::qt {

class ListItemsModel final : public QAbstractListModel {
 public:
  ListItemsModel(HWND hwnd, std::shared_ptr<const controls::ListState> state, controls::ListKind (*kindOf)(HWND),
                 QObject* parent);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  UINT HeightOf(int row) const;
  // An item inserted or removed, or the rows reset (anything else).
  void Refresh(controls::ControlChange change, int index);
  void Reset();
  // Tells the view of the rows added at the end since it last heard.
  void Flush();
  int Pending() const { return m_pending; }
  const controls::ListState* State() const { return m_state.get(); }

 private:
  void Inserted(int row);
  void Removed(int row);
  HWND m_hwnd;
  std::shared_ptr<const controls::ListState> m_state;
  controls::ListKind (*m_kindOf)(HWND);
  int m_rows = 0;
  int m_pending = 0;
};

}  // namespace plat::ui::qt
