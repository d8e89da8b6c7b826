// QueueChange: fills WaveBar and the per-file option buttons from the
// selection of the queue, and decides which of those buttons can be used.

#include "window/info_bars.h"

#include <vector>

#include "window/main_window.h"
#include "utils/numbers.h"

// The seconds always take two digits after the colon, so a text of four characters can only have
// one digit of minutes, and that is the case that gets the extra "0".
std::string MinutesText(int64_t seconds) {
    const int64_t rest = seconds % 60;
    std::string text = std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
    if (text.size() == 4) text.insert(text.begin(), '0');
    return text;
}

std::string SourceSamplesText(const WaveGroup& wave) {
    const std::string format = wave.LossyFormat;
    if (format.empty()) return std::to_string(wave.Bits) + "-bit";
    // A bitrate of zero or less is not shown, so the panel reads "WMA" and not "WMA 0k".
    if (wave.SourceBitrate <= 0) return format;
    return format + " " + std::to_string(wave.SourceBitrate) + "k";
}

namespace {

// A floating-point unit keeps the fraction in the division of SizeText: 2560 bytes give 2.5 for
// RoundEven to round, where integer division would already have cut it to 2.
constexpr long double kKilobyte = 1024.0L;

std::string SizeText(long double bytes, long double unit, const char* suffix) {
    return std::to_string(RoundEven(bytes / unit)) + suffix;
}

// An entry of a name table; empty for an index outside the table (a record
// read from a damaged job list must not take the window down).
std::string NameAt(const std::vector<std::string>& names, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : std::string();
}

// The stored value is one above the shown one, which leaves 0 free for "no VBR": 0 gives "Off", 1
// gives "0" and 5 gives "4".
std::string VBRText(int32_t vbr) { return vbr <= 0 ? "Off" : std::to_string(vbr - 1); }

// Every option flag of both programs; the flags a program does not use stay false.
bool SameFlags(const Mp3Group& a, const Mp3Group& b) {
    // Bitrate, stereo, priority and VBR are left out because QueueChange compares them for buttons
    // of their own. A flag added to Mp3Group has to be added here too, or jobs that differ in it
    // count as alike and show the first job's switches.
    return a.Private == b.Private && a.InfoTag == b.InfoTag && a.Psycho == b.Psycho && a.Cutoff == b.Cutoff &&
           a.Quality == b.Quality && a.Block == b.Block && a.Copyright == b.Copyright && a.Copy == b.Copy &&
           a.CRC == b.CRC && a.Delete == b.Delete;
}

void SetButton(ui::Button* button, bool enabled, const std::string& caption) {
    // A null button is skipped, so QueueChange can set each option button without asking whether
    // the running program has it.
    if (!button) return;
    button->setEnabled(enabled);
    button->setCaption(caption);
}

}  // namespace

void MainWindow::QueueChange() {
    // The pointers lead into the batch and are used only within this call, which neither adds nor
    // removes jobs.
    std::vector<const TFileData*> jobs;
    for (int row : Batch.selectedRows()) jobs.push_back(&Batch.job(row));

    // This case has to return before the call of front() below, which needs at least one job.
    if (jobs.empty()) {
        for (int panel = 0; panel < 6; ++panel) WaveBar->setText(panel, "");
        IDButton->setEnabled(false);
        SetButton(Mp3BitrateButton, false, "");
        SetButton(Mp3PrioButton, false, "");
        SetButton(Mp3VBRButton, false, "");
        SetButton(Mp3StereoButton, false, "");
        SetButton(Mp3BitsButton, false, "");
        return;
    }

    const TFileData& first = *jobs.front();
    if (jobs.size() == 1) {
        // A selection of several jobs takes the bevel off these two panels, so a single job has to
        // put it back.
        WaveBar->setBevel(0, true);
        WaveBar->setBevel(1, true);
        // A source mixed down to stereo shows its own channels.
        WaveBar->setText(0, first.Wave.SourceChannels > 2 ? std::to_string(first.Wave.SourceChannels) + " ch"
                            : first.Wave.Channels % 2 != 0 ? "Mono"
                                                           : "Stereo");
        WaveBar->setText(1, std::to_string(first.Wave.Rate) + "Hz");
        WaveBar->setText(2, SourceSamplesText(first.Wave));
        WaveBar->setText(3, MinutesText(first.Wave.Seconds));
        WaveBar->setText(4, SizeText(first.Wave.Size, kKilobyte, "kb"));
        WaveBar->setText(5, SizeText(first.Mp3.Size, kKilobyte, "kb"));
        IDButton->setEnabled(true);
        // The options of a job that has started can no longer be changed, but its buttons go on
        // showing them. The ID3 button stays usable.
        const bool enabled = !first.Started;
        SetButton(Mp3BitrateButton, enabled, std::to_string(first.Mp3.Bitrate) + "kbps");
        SetButton(Mp3PrioButton, enabled, NameAt(profile_.priorityNames, first.Mp3.Priority));
        SetButton(Mp3VBRButton, enabled, VBRText(first.Mp3.VBR));
        SetButton(Mp3BitsButton, enabled, profile_.switchText(first.Mp3));
        SetButton(Mp3StereoButton, enabled, NameAt(profile_.stereoNames, first.Mp3.Stereo));
        return;
    }

    // The sums are kept in floating point for SizeText; the seconds go through RoundEven to become
    // the whole number MinutesText takes.
    long double seconds = 0, waveBytes = 0, mp3Bytes = 0;
    bool anyStarted = false;
    bool sameBitrate = true, samePriority = true, sameVBR = true, sameStereo = true, sameFlags = true;
    // Comparing each job with the first is enough to know that all agree. One started job among
    // them locks the option buttons for the whole selection.
    for (const TFileData* job : jobs) {
        seconds += job->Wave.Seconds;
        waveBytes += job->Wave.Size;
        mp3Bytes += job->Mp3.Size;
        anyStarted = anyStarted || job->Started;
        sameBitrate = sameBitrate && job->Mp3.Bitrate == first.Mp3.Bitrate;
        samePriority = samePriority && job->Mp3.Priority == first.Mp3.Priority;
        sameVBR = sameVBR && job->Mp3.VBR == first.Mp3.VBR;
        sameStereo = sameStereo && job->Mp3.Stereo == first.Mp3.Stereo;
        sameFlags = sameFlags && SameFlags(job->Mp3, first.Mp3);
    }

    // Channels and rate have no total, so their panels go flat and blank, and the third panel
    // gives the number of jobs instead of the sample bits.
    WaveBar->setBevel(0, false);
    WaveBar->setBevel(1, false);
    WaveBar->setText(0, "");
    WaveBar->setText(1, "");
    WaveBar->setText(2, PadThree(static_cast<long long>(jobs.size())));
    WaveBar->setText(3, MinutesText(RoundEven(seconds)));
    // Totals are given in megabytes, while a single job's sizes above are in kilobytes.
    WaveBar->setText(4, SizeText(waveBytes, kMegabyte, "mb"));
    WaveBar->setText(5, SizeText(mp3Bytes, kMegabyte, "mb"));
    IDButton->setEnabled(false);
    const bool enabled = !anyStarted;
    SetButton(Mp3BitrateButton, enabled, sameBitrate ? std::to_string(first.Mp3.Bitrate) + "kbps" : "Various");
    SetButton(Mp3PrioButton, enabled, samePriority ? NameAt(profile_.priorityNames, first.Mp3.Priority) : "Various");
    SetButton(Mp3VBRButton, enabled, sameVBR ? VBRText(first.Mp3.VBR) : "Var");
    SetButton(Mp3BitsButton, enabled, sameFlags ? profile_.switchText(first.Mp3) : "various");
    SetButton(Mp3StereoButton, enabled, sameStereo ? NameAt(profile_.stereoNames, first.Mp3.Stereo) : "Various");
}
