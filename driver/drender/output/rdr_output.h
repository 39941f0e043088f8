// Where the stream's bytes go: the single write routine, the buffered spooler sink and the page store
// that holds a job for reordering, with the segments that name pieces of a store.
#pragma once
#include "rdr_pdev.h"

// Every stream byte: to the page store of a held job, else to the spooler sink.
BOOL Rdr_WriteBytes(RDR_PDEV* pdev, const void* bytes, DWORD length);

// Spooler sink: 1 when the bytes were taken (buffered, written or discarded), 0 once a write to the
// spooler has failed for this job.
BOOL Rdr_SpoolWrite(RDR_PDEV* pdev, const void* bytes, DWORD length);
BOOL Rdr_SpoolFlush(RDR_PDEV* pdev);
// Stops the job's output for a value the stream cannot carry: nothing more is written, the document
// ends with an error, and the reason goes to the debug output ("ZELTOR_X: <reason>; the job is
// stopped"). Returns FALSE, for the writer to pass on.
BOOL Rdr_FailJob(RDR_PDEV* pdev, const char* reason);

// Page store.
BOOL Rdr_StoreTempName(DWORD jobId, WCHAR (&name)[MAX_PATH]);
PageStore* Rdr_StoreCreate(DWORD jobId, WORD kind);
// Empties the store; with bReset it stays usable (a file is cut to 0, chunks are kept), without it the
// file is closed and removed and the chunks freed. The record itself is the caller's to free.
void Rdr_StoreClose(PageStore* store, BOOL bReset);
// Closes the store and frees its record.
void Rdr_StoreFree(PageStore* store);
BOOL Rdr_StoreGrow(PageStore* store, DWORD size);
BOOL Rdr_StoreWrite(PageStore* store, DWORD offset, const void* bytes, DWORD length);
BOOL Rdr_StoreRead(PageStore* store, DWORD offset, void* buffer, DWORD count, DWORD* read);
BOOL Rdr_StoreCopy(PageStore* source, DWORD sourceOffset, PageStore* target, DWORD targetOffset, DWORD length);

// Segments.
void Rdr_SegmentInit(PageSegment* segment, DWORD type, PageStore* store, const PageSettings* settings);
PageSegment* Rdr_SegmentClone(const PageSegment* segment, PageStore* target, LONG number);
// Appends a copy of a segment to an array this function made (or to none, with a count of 0); the
// array keeps room beyond its count, so it may be returned unmoved. On failure the array is left as it was.
PageSegment* Rdr_SegmentAppend(PageSegment* segments, DWORD count, const PageSegment* segment, PageStore* target,
                               LONG number);
void Rdr_SegmentFree(PageSegment* segments);
