#pragma once

// The open tabs of every running copy of the program on one profile. Each copy keeps its tabs in
// a key of its own below the session's section ("MainFrame\Copies\<id>", the session's values
// in their stored form) and holds a lock file beside the store for as long as it runs; the
// kernel drops the lock however the copy ends. A key whose lock is free is what a copy left
// without closing (a crash, a kill): the next resume takes it, with the session the last close
// left in the section itself, and a start that does not resume lets it go, as it would write
// the one session over it. A key whose lock file cannot be read (gone, no access) may belong to
// a running copy: nobody takes it or lets it go. Each key notes when it was first written
// ("Order"), so a resume brings the keys back in that order. A copy never writes another's
// key, except to hand back what a restart's new copy took before it died, and what copies
// decide together (who closes last, what a resume takes) is read and written in one
// transaction of the store, so a crash in between neither loses tabs nor doubles them.
//
// The section's "SessionNumber" counts the writes of its session. A copy that starts alone
// without resuming notes the number in its key ("ReplacesSession"): its tabs are the run's
// session, as they would be at its close, so while that session is unchanged a resume that
// takes the copy's tabs after a crash leaves it out.

#include "platform/os/FileLock.h"
#include "platform/registry/AppProfile.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Session values as they are stored: "address;" and "mark;" for each tab, the active position.
struct SessionValues
{
    QString addresses;
    QString marks;
    int active = 0;

    bool operator==(const SessionValues& other) const
    {
        return addresses == other.addresses && marks == other.marks && active == other.active;
    }
    // Tabs of each in turn; the active tab is the first's, else the next one's that has tabs.
    static SessionValues Joined(const QList<SessionValues>& parts);
};

class CCopySessions
{
public:
    // section: the session's section of profile.
    CCopySessions(const CAppProfile& profile, const QString& section);
    ~CCopySessions();
    CCopySessions(const CCopySessions&) = delete;
    CCopySessions& operator=(const CCopySessions&) = delete;

    // This copy's open tabs, into its key. The first time, a copy that took nothing lets go the
    // keys of copies that ended without closing (and the session one of them replaced), and,
    // while no other copy runs, notes that it replaces the session. Nothing after Leave or
    // HandOver. False while the session a resume could not take is not taken yet (nothing is
    // written then): keep them again later.
    bool Keep(const SessionValues& open);
    // A resume: the session the last close left (unless a copy that replaced it ended without
    // closing) and the tabs of every copy that ended without closing become this copy's, after
    // the open ones, and are gone from where they were. Gives them, to open. When the store
    // cannot be changed now, gives them as they read; they are taken from where they are (those
    // still unchanged) with the next change this copy gets into the store, and until then this
    // copy's key does not get its tabs, so a crash meanwhile never has them in both places.
    SessionValues TakeLeftTabs(const SessionValues& open);
    // The close. The last copy to close leaves its tabs as the session; one that closes while
    // another runs leaves them to the running ones (and gives up the session it replaced), or,
    // with keepForResume, to the next resume as if it had not closed. Once handed over, the copy
    // leaves nothing.
    void Leave(const SessionValues& open, bool keepForResume);
    // The self-restart: the tabs go into the session for the new copy's resume, before what it
    // holds unless a copy replaced that; this copy still counts as running, without tabs of its
    // own.
    void HandOver(const SessionValues& open);
    // The restart's hand-shake ended without the new copy: what was handed over comes back to
    // this copy, also when the new copy took it and ended (newCopyEnded: it is known to have
    // ended); what else that copy took is left again for the next resume. False when a copy
    // that still runs took it: the tabs are that copy's, the restart only came late, and this
    // copy stays handed over with no tabs of its own (it is to close).
    bool TakeBack(const SessionValues& open, bool newCopyEnded);
    // While the copy runs: its lock file is made again when it went (its folder removed), so
    // that its tabs stay its own and come back after a crash.
    void KeepMark();
    // Once in a run, why this copy cannot hold its lock; then empty.
    QString TakeNotice();

private:
    // The key of every copy's tabs, below the section.
    static QString CopiesSection(const QString& section);
    QString KeySection(const QString& id) const;
    QString LockPath(const QString& id) const;
    // The other copies' ids, as their keys name them, in the order the keys were first written
    // (keys of older versions, without an order, first).
    QStringList OtherIds() const;
    orv::os::FileLock::State StateOf(const QString& id) const;
    // The copy whose resume took the session of that number; empty when none did.
    QString TakerOf(int number) const;
    bool AnotherRuns() const;
    // This copy's key gets its place after every key written before.
    bool WriteOrder() const;
    // The other copies' ids whose copy ended without closing.
    QStringList LeftIds() const;
    bool TakeLock();
    // Lock files of ids whose keys went, and those of copies that ended before they had a key.
    void RemoveLockFiles(const QStringList& ids) const;
    void SweepLockFiles() const;
    SessionValues Read(const QString& section, const QString& noAddresses, const QString& noMarks) const;
    bool Write(const QString& section, const SessionValues& values) const;
    int Number() const;
    // The section's session, counted as a new one.
    bool WriteSession(const SessionValues& values) const;
    bool Replaces(const QString& id, int number) const;
    bool RemoveKey(const QString& id) const;
    void ReleaseLock();
    // Within a change: what a resume opened without taking it (the session, the keys of copies
    // that ended without closing) is taken from where it is, when it is still as the resume read
    // it. ClaimedUntaken() once that change is in.
    bool ClaimUntaken() const;
    void ClaimedUntaken();

    CAppProfile m_profile;
    QString m_section;
    QString m_id;
    QString m_lockFolder;
    orv::os::FileLock m_lock;
    bool m_begun = false;
    bool m_left = false;
    bool m_bHandedOver = false;
    // What the hand-over found in the session, its number, and what it wrote there.
    SessionValues m_beforeHandOver;
    int m_numberBeforeHandOver = 0;
    SessionValues m_handed;
    // What a resume opened but could not take: the session and its number then, the other
    // copies' tabs by id.
    bool m_bUntaken = false;
    bool m_bUntakenSession = false;
    SessionValues m_untaken;
    int m_untakenNumber = 0;
    QMap<QString, SessionValues> m_untakenCopies;
    SessionValues m_handedOpen;
    QString m_notice;
    bool m_bNoticeMade = false;
};
