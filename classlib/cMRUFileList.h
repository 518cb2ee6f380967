#pragma once
// cMRUFileList: a list of recently used strings, most recent first, with a
// fixed capacity, menu captions for its entries and storage as values of a
// registry key ("MaxCount", "Count", "File1" ... as REG_DWORD / REG_SZ).
// The caller passes a cRegistry whose ClassKey and SectionKey are set.
//
// Indexes run from 1 to MaxFileCount(); an index outside that range (and
// AddFile while the capacity is 0) raises fv::FvError 9 (subscript error).
#include "classlib/cRegistry.h"
#include <QString>
#include <QStringList>

constexpr int32_t ErrSubscriptOutOfRange = 9;

class cMRUFileList {
public:
    long MaxFileCount() const { return max_; }
    // Resizes the list keeping the entries whose indexes remain; the count
    // is clamped to the new capacity.
    void setMaxFileCount(long count);
    long FileCount() const { return count_; }

    QString file(long iIndex) const;
    // True when entry iIndex is not empty (nothing on disk is looked at).
    bool FileExists(long iIndex) const;
    // "&<index>)  " and the entry, a long path shortened to "..." and its tail.
    QString MenuCaption(long iIndex) const;

    // Puts sfileName at the top: an entry equal to it ignoring case moves up
    // (taking its spelling); when the list is full the last entry drops out.
    void AddFile(const QString &sfileName);
    // Entry iIndex (1 to FileCount) becomes sfileName, in its place.
    void SetFile(long iIndex, const QString &sfileName);

    // Write / read the list under cR's key; false on any error (what was
    // written or read before it stays). A stored capacity outside 0..1024
    // counts as an error.
    bool Save(cRegistry &cR) const;
    bool Load(cRegistry &cR);

private:
    long max_ = 0;
    long count_ = 0;
    QStringList entries_; // entries_[i - 1] is entry i

    void check(long iIndex) const;
};
