#pragma once
#include <QObject>
#include <QVariantList>
#include <functional>

class QTimer;

namespace kelvo {

class DataGrid;
class Prompt;

// Reads the rest of a list that was opened with its first rows into its grid, one batch at
// a time between events, so the window stays usable while a long list arrives.
class GridLoader : public QObject {
  Q_OBJECT
 public:
  using HasMore = std::function<bool()>;
  // maxRows -1: all that is left. The rows fetched are moved into the grid's model: a fetch
  // that hands its rows over (PagedRows::takeMore) leaves them in one place only.
  using Fetch = std::function<QList<QVariantList>(int maxRows)>;

  GridLoader(DataGrid* grid, Prompt& prompt, HasMore hasMore, Fetch fetch, int firstRows, int batchRows,
             QObject* parent);

  int firstRows() const { return firstRows_; }
  void setPaging(int firstRows, int batchRows);
  // After the first rows are shown: the rest follows in the background. On demand: a batch
  // each time the view comes to the end of the rows it holds, none before (a list opened on
  // every goods shows its first rows and reads no more than the person looks at).
  enum class Rest { Background, OnDemand };
  void begin(Rest rest = Rest::Background);
  void stop();
  // A batch is on its way.
  bool reading() const;
  // Everything that is left, now (before print, export or the scale files).
  void finish();
  // Runs when the list is complete, or its reading failed.
  std::function<void()> onDone;

 private:
  void load(int maxRows);
  void loadNearEnd();
  void done();

  DataGrid* grid_;
  Prompt& prompt_;
  HasMore hasMore_;
  Fetch fetch_;
  int firstRows_;
  int batchRows_;
  QTimer* timer_;
  Rest rest_ = Rest::Background;
};

}  // namespace kelvo
