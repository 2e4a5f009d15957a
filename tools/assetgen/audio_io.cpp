// SPDX-License-Identifier: GPL-2.0-or-later
#include "audio_io.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>

// Encodes float samples as WAV or Ogg Vorbis bytes, levels effects in place, and cuts text sources
// into lines and words. finish_effect filters, fades, centres and scales one mono buffer, and
// calls limit_peaks only when a push is asked for. The functions keep no state between calls;
// everything passes through the buffers they are given. Byte order in the WAV header comes from
// the put helpers, which write the low byte first on any machine.
static void put_u32(std::vector<uint8_t>* b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b->push_back((uint8_t)(v >> (8 * i)));
}

// Leaves out the terminating zero, so a four-letter tag takes exactly four bytes.
static void put_tag(std::vector<uint8_t>* b, const char* tag)
{
    for (int i = 0; tag[i]; ++i) b->push_back((uint8_t)tag[i]);
}

static void put_u16(std::vector<uint8_t>* b, uint16_t v)
{
    b->push_back((uint8_t)v);
    b->push_back((uint8_t)(v >> 8));
}

// Clamping comes first so that the rounded value fits 16 bits. Full scale is symmetric: 1.0 gives
// 32767 and -1.0 gives -32767.
static int16_t to_pcm16(float s)
{
    if (s > 1.0f) s = 1.0f;
    if (s < -1.0f) s = -1.0f;
    long v = lrintf(s * 32767.0f);
    return (int16_t)v;
}

std::vector<uint8_t> encode_wav(const std::vector<float>& samples, int rate, int channels)
{
    std::vector<uint8_t> b;
    // Counts two bytes for each sample of every channel, since the input is interleaved.
    uint32_t data_bytes = (uint32_t)(samples.size() * 2);
    b.reserve(44 + data_bytes);
    put_tag(&b, "RIFF");
    // This size leaves out the tag and the size field themselves: 44 header bytes less 8 makes 36.
    put_u32(&b, 36 + data_bytes);
    put_tag(&b, "WAVEfmt ");
    put_u32(&b, 16);
    put_u16(&b, 1);  // PCM
    put_u16(&b, (uint16_t)channels);
    put_u32(&b, (uint32_t)rate);
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    put_u32(&b, (uint32_t)(rate * channels * 2));
    put_u16(&b, (uint16_t)(channels * 2));
    put_u16(&b, 16);
    put_tag(&b, "data");
    put_u32(&b, data_bytes);
    for (float s : samples) put_u16(&b, (uint16_t)to_pcm16(s));
    return b;
}

// The page only points into memory owned by the stream, so its bytes must be copied before the
// next call on that stream.
static void append_page(const ogg_page& page, std::vector<uint8_t>* out)
{
    out->insert(out->end(), page.header, page.header + page.header_len);
    out->insert(out->end(), page.body, page.body + page.body_len);
}

bool encode_ogg(const std::vector<float>& interleaved, int rate, int channels, float quality,
                int serial, std::vector<uint8_t>* out)
{
    out->clear();
    vorbis_info vi;
    vorbis_info_init(&vi);
    // When the encoder refuses the settings, only vi has been set up, so only vi is cleared; out
    // stays empty.
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "ploxitaner assetgen");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    ogg_packet header, header_comm, header_code;
    vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comm);
    ogg_stream_packetin(&os, &header_code);
    // Flushing forces the three headers out even if their page is not full, so the audio starts on
    // a fresh page, as Ogg Vorbis requires.
    ogg_page og;
    while (ogg_stream_flush(&os, &og) != 0) append_page(og, out);

    const size_t frames = interleaved.size() / (size_t)channels;
    const size_t chunk = 4096;
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        // 10000 frames go in as 4096, 4096 and 1808; the next round finds n == 0 and ends the
        // stream.
        size_t n = frames - pos < chunk ? frames - pos : chunk;
        if (n == 0) {
            // Submitting zero samples tells the encoder that the input is over, so that it drains
            // its last blocks and marks the final packet.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            // The encoder wants one array per channel, so the interleaved frames are pulled apart
            // here.
            float** buf = vorbis_analysis_buffer(&vd, (int)n);
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buf[c][i] = interleaved[(pos + i) * (size_t)channels + (size_t)c];
            vorbis_analysis_wrote(&vd, (int)n);
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // No packet is taken here because the bitrate manager hands them out through the two
            // calls below.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                // Takes only pages that are already full; the rest waits for more packets or for
                // the final flush.
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    append_page(og, out);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        if (n == 0) {
            // Everything submitted: flush whatever the stream still holds.
            while (ogg_stream_flush(&os, &og) != 0) append_page(og, out);
            // Ends the loop even if no page seen above carried the end mark.
            eos = true;
        }
    }
    // Torn down in reverse order of set-up: the block depends on the dsp state, and that on vi.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return !out->empty();
}

// Amplitude decibels: 20 dB is a factor of 10, and -6 dB about 0.5.
float db_to_gain(float db) { return powf(10.0f, db / 20.0f); }

// Nonzero only within one sample of the phase wrap: it climbs from 0 to 1 just before it and from
// -1 back to 0 just after. With dt 0.02, t = 0.01 gives -0.25. The two zones stay apart as long as
// dt is below 0.5.
double poly_blep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

void limit_peaks(std::vector<float>* interleaved, int channels, int rate, float ceiling, float release_s)
{
    std::vector<float>& s = *interleaved;
    size_t frames = s.size() / (size_t)channels;
    if (frames == 0 || ceiling <= 0.0f) return;
    // The gain each frame needs on its own.
    std::vector<double> need(frames, 1.0);
    for (size_t i = 0; i < frames; ++i) {
        double peak = 0.0;
        for (int c = 0; c < channels; ++c) peak = fmax(peak, fabs(s[i * (size_t)channels + (size_t)c]));
        // With a ceiling of 0.5, a peak of 0.8 needs a gain of 0.625; quieter frames keep 1.
        if (peak > ceiling) need[i] = ceiling / peak;
    }
    // Recovery after a peak, then a ramp down into it: each pass only ever
    // lowers the gain, so no frame ends above what it needs.
    const double release = 1.0 - exp(-1.0 / (fmax(release_s, 1e-3) * rate));
    // A time constant of 0.7 ms, so the ramp is about 95% done after three of them, roughly 2 ms.
    const double attack = 1.0 - exp(-1.0 / (0.0007 * rate));
    std::vector<double> g(frames);
    double prev = 1.0;
    for (size_t i = 0; i < frames; ++i) {
        // Drops at once to a lower need, otherwise closes a fixed share of the distance to 1 each
        // frame.
        prev = fmin(need[i], prev + (1.0 - prev) * release);
        g[i] = prev;
    }
    prev = 1.0;
    // Running backwards turns the same recovery curve into a descent that is finished when the
    // peak arrives. The test decrements after comparing, so the unsigned index stops at 0.
    for (size_t i = frames; i-- > 0;) {
        prev = fmin(g[i], prev + (1.0 - prev) * attack);
        g[i] = prev;
    }
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) s[i * (size_t)channels + (size_t)c] *= (float)g[i];
}

void finish_effect(std::vector<float>* samples, int rate, int fade_in, int fade_out, float peak_db, float push_db)
{
    std::vector<float>& s = *samples;
    if (s.empty()) return;
    // A gentle high-pass (about 15 Hz at 44.1 kHz) takes out slow drift
    // from asymmetric envelopes; the exact mean goes afterwards.
    double prev_in = 0.0, prev_out = 0.0;
    // Fixed whatever the rate, so the cut-off moves with it: at 22050 Hz it is half as high.
    const double r = 0.998;
    for (float& v : s) {
        double y = v - prev_in + r * prev_out;
        prev_in = v;
        prev_out = y;
        v = (float)y;
    }
    int n = (int)s.size();
    // Keeps the two fades from overlapping in a short sound: with 100 samples, a fade of 80
    // becomes 50. This must precede the lambdas' calls, which read these values by reference.
    if (fade_in > n / 2) fade_in = n / 2;
    if (fade_out > n / 2) fade_out = n / 2;
    auto fades = [&]() {
        for (int i = 0; i < fade_in; ++i) s[(size_t)i] *= (float)i / (float)fade_in;
        for (int i = 0; i < fade_out; ++i) s[(size_t)(n - 1 - i)] *= (float)i / (float)fade_out;
    };
    auto remove_mean = [&]() {
        // The mean is subtracted in the shape of the fades, so the silent ends stay at zero.
        // Dividing by the sum of the weights instead of n makes the total cancel: a sum of 3 over
        // weights of 6 subtracts 0.5 * 6.
        double sum = 0.0, wsum = 0.0;
        for (int i = 0; i < n; ++i) {
            double w = 1.0;
            if (i < fade_in) w = (double)i / fade_in;
            if (n - 1 - i < fade_out) w = (double)(n - 1 - i) / fade_out;
            sum += s[(size_t)i];
            wsum += w;
        }
        // Two samples with fades of one each have only zero weights; the guard avoids dividing by
        // that.
        double mean = sum / (wsum > 0 ? wsum : 1.0);
        for (int i = 0; i < n; ++i) {
            double w = 1.0;
            if (i < fade_in) w = (double)i / fade_in;
            if (n - 1 - i < fade_out) w = (double)(n - 1 - i) / fade_out;
            s[(size_t)i] -= (float)(mean * w);
        }
    };
    // Mean removal under the fades, twice, so both hold together.
    for (int pass = 0; pass < 2; ++pass) {
        fades();
        remove_mean();
    }
    float peak = 0.0f;
    for (float v : s) peak = fmaxf(peak, fabsf(v));
    // Pure silence has no peak to scale and would divide by zero below.
    if (peak <= 0.0f) return;
    // With peak_db -1 and push_db 6 the peak goes to +5 dB here, and the limiter brings it back to
    // -1.
    float g = db_to_gain(peak_db + push_db) / peak;
    for (float& v : s) v *= g;
    // Rounding to 16 bits may add half a step; the ceiling sits a step lower.
    if (push_db > 0.0f) {
        limit_peaks(&s, 1, rate, db_to_gain(peak_db) - 1.0f / 32767.0f, 0.04f);
        // A limiter pushed hard flattens one side of a lopsided wave more
        // than the other: the mean it leaves goes too.
        remove_mean();
    }
}

std::vector<std::string> source_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // A comment starts at a '#' that opens the line or follows a blank,
        // so sharps in note names ("F#4") survive.
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line.erase(i);
                break;
            }
        // Trimming the carriage return too makes files with either line ending read alike.
        size_t a = line.find_first_not_of(" \t\r");
        size_t b = line.find_last_not_of(" \t\r");
        // Blank and comment-only lines stay as empty strings, so index + 1 is still the line
        // number in the source. Text ending in a newline yields one extra empty line.
        lines.push_back(a == std::string::npos ? std::string() : line.substr(a, b - a + 1));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> split_words(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        // Trailing blanks leave j equal to i; without this test they would add an empty word.
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}
