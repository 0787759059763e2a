#pragma once
// What the tasks that reach a file's versions share: whether the engine's
// option 71 (propagate to versions) is on. The rating, label and collection
// tasks read it once per operation.
class CRKEngine5;

// Option 71 of the engine, non-zero by default; false without an engine.
bool RKTaskPropagatesToVersions(CRKEngine5* pEngine);
