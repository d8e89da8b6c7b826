#include "batch/folder_intake.h"

#include "queue/folder_walk.h"
#include "utils/paths.h"

namespace batch {

void WalkFolderInto(Batch& batch, const std::string& folder, const NamingRules& rules,
                    const std::function<void(const std::string& path)>& take,
                    const std::function<void(const std::string& mp3, const std::string& source)>& leftOut) {
    WrittenMp3s written(rules);
    int known = 0;  // the rows whose MP3s count in written
    auto learnNewJobs = [&] {
        for (; known < batch.count(); ++known) written.add(batch.job(known));
    };
    learnNewJobs();
    ForEachSoundFile(folder, [&](const std::string& path) {
        if (SameIgnoringAsciiCase(ExtensionOf(path), ".mp3")) {
            // Only the MP3s ask: a walk of sources alone costs no naming.
            learnNewJobs();
            if (const std::optional<std::string> source = written.sourceWriting(path)) {
                if (leftOut) leftOut(path, *source);
                return;
            }
        }
        take(path);
    });
}

}  // namespace batch
