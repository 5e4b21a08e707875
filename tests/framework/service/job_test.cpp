// What the service does with a started job, and what it asks of the processing modules.
#include <malloc.h>

#include <thread>

#include "platform/host/settings.h"
#include "tests/framework/service/service_fixture.h"
#include "tests/support/scenes.h"
#include "vxcam/hdr_module.h"
#include "vxcam/still_denoise_module.h"
#include "vxcam/superphoto_module.h"
#include "vxcam/vfb_module.h"

namespace vxcam::test {
namespace {

class JobTest : public ServiceTest {
 protected:
  // The script's events are also noted in `trail`, as "name event".
  template <typename Param>
  void Script(const std::string& name, std::function<void(uint32_t, Param&)> script) {
    modules[name] = [=, this](uint32_t event, void* param) {
      trail += name + " " + std::to_string(event) + ", ";
      script(event, *static_cast<Param*>(param));
    };
  }

  void ExpectFaceBeauty(float level, uint32_t extra, uint32_t faces) {
    Script<fb_param_t>("face_beauty", [=](uint32_t event, fb_param_t& param) {
      if (event == kFaceBeautySetLevel) {
        EXPECT_EQ(param.level.level, level);
        return;
      }
      EXPECT_EQ(param.process.snapshot_setting, extra);
      EXPECT_EQ(param.process.faces->face_count, faces);
      *param.process.rc = 0;
    });
  }

  std::string trail;
};

// The host's side of a denoise job.
struct PostProcessor {
  service_denoise_area_t Area() {
    const auto take = [](camera_image_t*, camera_image_t* out, void* self) {
      return static_cast<PostProcessor*>(self)->work(*out);
    };
    const auto timeout = [](void* tally) { static_cast<Tally*>(tally)->Add(); };
    return {take, this, &mutex, &cond, 1, &done, timeout, &timeouts};
  }
  void Complete() {
    pthread_mutex_lock(&mutex);
    done = 1;
    pthread_cond_signal(&cond);
    pthread_mutex_unlock(&mutex);
  }

  std::function<int(camera_image_t out)> work;
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
  int done = 1;  // left from an earlier job
  Tally timeouts;
};

// Of an odd width W, the output holds half of the last pair where frame 0 does. Where a frame of
// the burst holds the pairs alone at a stride of just those bytes, it has no half pair to give: the
// output's, merged or the reference's, is the pair before it again, whatever the output's buffer
// held before, as beautification finds it.
TEST_F(JobTest, GivesAnOddWidthsHalfPairFromTheJobWhereAFrameHoldsThePairsAlone) {
  constexpr uint32_t kW = 65, kH = 48;
  const auto frame_of = [](uint32_t seed) {
    return TestFrame::TopLeft(TexturedPicture(kW + 1, kH, seed), kW, kH);
  };
  const TestFrame dark = frame_of(1), light = TestFrame::PairsOnly(frame_of(2)),
                  reference = TestFrame::PairsOnly(frame_of(3));
  for (const bool merged : {true, false}) {
    if (!merged)
      modules["hdr"] = [](uint32_t, void* param) { *static_cast<hdr_burst_t*>(param)->rc = 1; };
    for (const uint8_t fill : {0x00, 0xff}) {
      SCOPED_TRACE(testing::Message() << (merged ? "merged" : "failed") << ", fill " << int(fill));
      int rows = 0;
      Script<fb_param_t>("face_beauty", [&](uint32_t event, fb_param_t& param) {
        if (event != kFaceBeautyProcessSnapshot) return;
        const camera_plane_t& chroma = param.process.frame->planes[1];
        EXPECT_EQ(chroma.width, kW);
        for (uint32_t y = 0; y < chroma.height; ++y, ++rows) {
          EXPECT_EQ(RowOf(chroma, y)[kW - 1], RowOf(chroma, y)[kW - 3]) << "row " << y;
        }
        *param.process.rc = 0;
      });
      TestJob job = {kServiceJobHdr, {dark.image(), light.image(), reference.image()}};
      job.settings.area.hdr = {.hdr_type = kHdrTypeDeviceLibrary, .beautify = 1};
      mallopt(M_PERTURB, fill ^ 0xff);
      EXPECT_TRUE(ServiceHost::Run(job));
      mallopt(M_PERTURB, 0);
      EXPECT_EQ(rows, int(kH / 2));
    }
  }
}

TEST_F(JobTest, ShowsFrameZeroWhereNoStepWritesTheOutput) {
  const TestFrame other(Picture(32, 16, 200), 16, 4);
  modules["hdr"] = [](uint32_t, void* param) { *static_cast<hdr_burst_t*>(param)->rc = 1; };
  for (const uint32_t type : {0, 1, 4, 5, 6, 7, 8}) {
    const std::optional<Picture> result = ServiceHost::Run({type, {frame.image(), other.image()}});
    EXPECT_EQ(result, frame.picture()) << type;
  }
  EXPECT_EQ(log.Count("do_post_process: postprocess_cb is NULL"), 1);
  EXPECT_EQ(log.Count("do_hdr: process hdr failed"), 1);
  EXPECT_EQ(log.Count("do_blurless: init blurless module failed"), 2);
  EXPECT_EQ(log.Count("do_vdhdr: init module failed"), 1);
}

TEST_F(JobTest, StillGivesAPictureWhenAStepHasNoModuleOrFails) {
  Script<superphoto_param_t>("superphoto", [](uint32_t, superphoto_param_t& param) {
    Paint(*param.out, 90);
    *param.rc = 0;
  });
  TestJob hdr = Job(kServiceJobHdr), video = Job(kServiceJobSuperPhoto);
  hdr.settings.area.hdr.beautify = 1;
  hdr.settings.watermark = {"text"};
  video.settings.area.superphoto.beautify = 1;
  video.settings.area.superphoto.use_video_beauty = 1;
  EXPECT_EQ(ServiceHost::Run(hdr), frame.picture());
  EXPECT_EQ(ServiceHost::Run(video), Picture(32, 16, 90));
  modules["face_beauty"] = [](uint32_t, void*) {};  // its result stays -1
  EXPECT_EQ(ServiceHost::Run(hdr), frame.picture());

  service_job_t empty = {};
  camera_image_t out = frame.image();
  EXPECT_EQ(do_hdr(&empty, &out, ServiceHost().Flush().get()), -1);
  for (const char* line :
       {"do_hdr: init module failed", "do_face_beauty: init module failed",
        "do_watermark: init watermark module failed", "do_vfb: init module failed",
        "do_face_beauty: process fb failed", "do_hdr: failed to find image"}) {
    EXPECT_GE(log.Count(line), 1) << line;
  }
}

// Of frames that fit their buffers: the add_image test has those that do not.
TEST_F(JobTest, AbandonsAJobWhoseOutputCannotHoldItsFrame) {
  const std::function<void(TestJob&)> damages[] = {
      [](TestJob& job) { job.frames.clear(); },
      [](TestJob& job) { job.frames[0].planes[0].width = 0; },
  };
  for (const auto& damage : damages) {
    TestJob job = Job(kServiceJobCopy);
    damage(job);
    EXPECT_FALSE(ServiceHost::Run(job));
  }
  EXPECT_EQ(log.Count("job_exe: failed to allocate output buf"), 2);
}

// Bytes of frame 0's buffer that no plane holds are no part of the output, however large the
// enlargement: 16 times a total_size 2^28 bytes larger than the planes passes 32 bits.
TEST_F(JobTest, SizesTheOutputFromItsLayoutWhereTotalSizeCountsMore) {
  Script<superphoto_param_t>("superphoto", [](uint32_t, superphoto_param_t& param) {
    // Frame 0's stride of 48 and 20 scanlines, four times, and half as much again of chroma.
    EXPECT_EQ(param.out->total_size, 192u * 80 * 3 / 2);
    Paint(*param.out, 90);
    *param.rc = 0;
  });
  TestJob job = Job(kServiceJobSuperPhoto);
  job.frames[0].total_size += 1 << 28;
  job.settings.area.superphoto.upscale = 4;
  EXPECT_EQ(ServiceHost::Run(job), Picture(32 * 4, 16 * 4, 90));
}

// Each plane fits within total_size of its own base, so a lent frame whose chroma has a buffer of
// its own may count only the larger plane: the output is sized from its layout.
TEST_F(JobTest, SizesTheOutputFromItsLayoutWhereTotalSizeCountsOnePlane) {
  const TestFrame apart = TestFrame::ChromaApart(TexturedPicture(64, 48, 4), 16, 4);
  camera_image_t counted = apart.image();
  counted.total_size = counted.planes[0].size;
  const auto stream = [](const camera_image_t& image) {
    ServiceHost host;
    EXPECT_TRUE(host.Submit({kServiceJobCopy, {image}, true}));
    host.End();
    return host.streams.size() == 1 ? host.streams[0] : ServiceHost::Stream();
  };
  const ServiceHost::Stream whole = stream(apart.image());
  ASSERT_FALSE(whole.empty());
  EXPECT_TRUE(stream(counted) == whole);
}

// The output is laid out as the encoder reads it, whatever the strides of frame 0's planes.
TEST_F(JobTest, ACopyOfAFrameWhoseChromaHasAStrideOfItsOwnShowsThatFrame) {
  const Picture picture = TexturedPicture(64, 64, 3);
  const auto stream = [](const TestFrame& source, bool by_reference) {
    ServiceHost host;
    EXPECT_TRUE(host.Submit({kServiceJobCopy, {source.image()}, by_reference}));
    host.End();
    return host.streams.size() == 1 ? host.streams[0] : ServiceHost::Stream();
  };
  const ServiceHost::Stream packed = stream(TestFrame(picture), true);
  ASSERT_FALSE(packed.empty());
  for (const uint32_t chroma_stride : {128u, 72u}) {
    const TestFrame wider = TestFrame::ChromaAtStride(picture, chroma_stride);
    for (const bool by_reference : {true, false}) {
      EXPECT_TRUE(stream(wider, by_reference) == packed)
          << chroma_stride << ", by reference " << by_reference;
    }
  }
}

TEST_F(JobTest, MergesExposuresThenBeautifiesThenDrawsTheWatermark) {
  TestJob job = Job(kServiceJobHdr, 3, false);
  job.settings.area.hdr = {{-2, 1.5}, 3, 1, 70, {.face_count = 2}, 9};
  std::ranges::fill(job.settings.watermark.text, 'w');
  job.settings.watermark.values = {{1, 2, 3, 4, 5}};
  Script<hdr_burst_t>("hdr", [](uint32_t, hdr_burst_t& burst) {
    EXPECT_EQ(std::tuple(burst.header.type, burst.count, burst.ev[0], burst.ev[1]),
              std::tuple(3u, 3u, -2.f, 1.5f));
    EXPECT_EQ(*RowOf(burst.frames[2].planes[0]), kLevel);
    Paint(*burst.out, 90);
    burst.out->planes[0].width = burst.out->planes[0].stride;
    *burst.rc = 0;
  });
  ExpectFaceBeauty(70, 9, 2);
  Script<watermark_param_t>("watermark", [](uint32_t, watermark_param_t& param) {
    EXPECT_EQ(param.text, std::string(128, 'w'));
    EXPECT_EQ(param.values.words[4], 5u);
  });
  EXPECT_EQ(ServiceHost::Run(job), Picture(32, 16, 90));
  EXPECT_EQ(trail, "hdr 1, face_beauty 3, face_beauty 2, watermark 0, ");
  EXPECT_EQ(log.Count("do_watermark: process watermark failed"), 1);
}

TEST_F(JobTest, BeautifiesFrameZeroOfTheTypesWithoutAModule) {
  ExpectFaceBeauty(20, 7, 1);
  TestJob blurless = Job(kServiceJobBlurless), vdhdr = Job(kServiceJobVdHdr);
  blurless.settings.area.superphoto = {0, 1, {.face_count = 1}, 7, 20, 0, 0, 1};
  vdhdr.settings.area.vdhdr = {1, 20, {.face_count = 1}, 7};
  EXPECT_TRUE(ServiceHost::Run(blurless) && ServiceHost::Run(vdhdr));
  EXPECT_EQ(trail, "face_beauty 3, face_beauty 2, face_beauty 3, face_beauty 2, ");
}

TEST_F(JobTest, UpscalesASuperPhotoAndBeautifiesItAsAsked) {
  ExpectFaceBeauty(6, 7, 0);
  Script<vfb_param_t>("vfb", [](uint32_t event, vfb_param_t& param) {
    if (event == kVfbPrepareProcess) {
      EXPECT_EQ(std::tuple(param.prepare.height, param.prepare.flags), std::tuple(64u, 8u));
    } else if (event == kVfbSetFaceBeautyLevel) {
      EXPECT_EQ(std::tuple(param.level.index, param.level.mode_flags), std::tuple(6u, 8u));
    }
  });
  const struct {
    uint32_t type, frames, upscale, video;
    uint32_t cores, scale;
    const char* trail;
  } cases[] = {{2, 3, 0, 0, 2, 1, "superphoto 0, face_beauty 3, face_beauty 2, "},
               {3, 4, 7, 1, 4, 4, "superphoto 0, vfb 1, vfb 2, vfb 4, vfb 0, "}};
  for (const auto& test : cases) {
    TestJob job = Job(test.type, test.frames);
    std::ranges::fill(job.settings.sensor_name, 's');
    job.settings.area.superphoto = {30, 1, {}, 7, 6, test.upscale, 1, test.video};
    Script<superphoto_param_t>("superphoto", [&](uint32_t, superphoto_param_t& param) {
      EXPECT_EQ(std::tuple(param.scene_key, param.cores, param.count, param.superPhotoMode),
                std::tuple(30u, test.cores, test.frames, 1u));
      EXPECT_EQ(param.sensor_name, std::string(31, 's'));
      Paint(*param.out, 90);
      *param.rc = 0;
    });
    trail.clear();
    EXPECT_EQ(ServiceHost::Run(job), Picture(32 * test.scale, 16 * test.scale, 90));
    EXPECT_EQ(trail, test.trail);
  }
}

// A level or frame size that the module did not take, as where its queue had no memory for it,
// would retouch the picture as asked of no one: the step fails instead, and the picture is the
// merge's.
TEST_F(JobTest, BeautifiesNothingWhereTheModuleDidNotTakeWhatTheJobAsks) {
  const struct {
    uint32_t type;
    const char* module;
    uint32_t refused;
    const char* trail;
    const char* failure;
  } cases[] = {{kServiceJobHdr, "face_beauty", kFaceBeautySetLevel, "hdr 1, ",
                "do_face_beauty: process fb failed"},
               {kServiceJobSuperPhotoShortQueue, "vfb", kVfbPrepareProcess, "superphoto 0, vfb 1, ",
                "do_vfb: process vfb failed"},
               {kServiceJobSuperPhotoShortQueue, "vfb", kVfbSetFaceBeautyLevel,
                "superphoto 0, vfb 1, vfb 2, ", "do_vfb: process vfb failed"}};
  const auto merged = [](uint32_t, auto& param) {
    Paint(*param.out, 90);
    *param.rc = 0;
  };
  Script<hdr_burst_t>("hdr", merged);
  Script<superphoto_param_t>("superphoto", merged);
  Script<fb_param_t>("face_beauty", [](uint32_t event, fb_param_t& param) {
    if (event != kFaceBeautySetLevel) *param.process.rc = 0;
  });
  Script<vfb_param_t>("vfb", [](uint32_t event, vfb_param_t& param) {
    if (event == kVfbProcessImage) *param.process.rc = 0;
  });
  for (const auto& test : cases) {
    SCOPED_TRACE(test.failure);
    TestJob job = Job(test.type, 2);
    if (test.type == kServiceJobHdr) {
      job.settings.area.hdr = {.beautify = 1, .beauty_level = 6};
    } else {
      job.settings.area.superphoto = {.beautify = 1, .beauty_level = 6, .use_video_beauty = 1};
    }
    refusing = {{test.module, test.refused}};
    trail.clear();
    log.Clear();
    EXPECT_EQ(ServiceHost::Run(job), Picture(32, 16, 90));
    EXPECT_EQ(trail, test.trail);
    EXPECT_EQ(log.Count(test.failure), 1);
  }
}

TEST_F(JobTest, GivesNoStreamForAFailedSuperPhoto) {
  TestJob job = Job(kServiceJobSuperPhoto, 2);
  job.settings.watermark = {"text"};
  EXPECT_FALSE(ServiceHost::Run(job));
  EXPECT_EQ(log.Count("job_exe: rc = -1"), 1);
  EXPECT_EQ(log.Count("release_buffer: buffer list is empty"), 1);
  EXPECT_EQ(log.Count("watermark"), 0);
  EXPECT_EQ(do_superphoto(nullptr, nullptr, nullptr), -1);
}

// The encoder gives no bytes for a picture under 2 pixels a side, which is no picture to deliver.
TEST_F(JobTest, GivesNoStreamForAPictureThatEncodesToNothing) {
  const TestFrame tiny(Picture(1, 1, kLevel));
  for (const bool by_reference : {true, false}) {
    SCOPED_TRACE(by_reference);
    ServiceHost host;
    ASSERT_TRUE(host.Submit({kServiceJobCopy, {tiny.image()}, by_reference}));
    host.End();
    EXPECT_EQ(host.streams.size(), 0u);
    EXPECT_EQ((by_reference ? host.released : host.frames_done).count(), 1);
  }
}

TEST_F(JobTest, RunsADenoiseJobAheadOfWaitingOnesAndWaitsForTheHost) {
  Script<still_denoise_param_t>("still_denoise", [&](uint32_t, still_denoise_param_t& param) {
    EXPECT_EQ(param.out, param.frames[0]);
    EXPECT_EQ(std::tuple(param.config_set, param.count), std::tuple(1u, 2u));
  });
  Script<superphoto_param_t>("superphoto", [](uint32_t, superphoto_param_t& param) {
    Paint(*param.out, 10);
    *param.rc = 0;
  });
  PostProcessor post;
  std::jthread worker;
  post.work = [&](camera_image_t out) {
    worker = std::jthread([&post, out] {
      Paint(out, 150);
      post.Complete();
    });
    return 0;
  };
  ServiceHost host;
  BlockJobs(host);
  TestJob denoise = Job(kServiceJobDenoise, 2);
  denoise.settings.area.denoise = post.Area();
  ASSERT_TRUE(host.Submit(Job(kServiceJobSuperPhoto)) && host.Submit(denoise));
  host.Flush();
  gate.Add();
  host.End();
  EXPECT_EQ(trail, "still_denoise 0, superphoto 0, ");
  EXPECT_EQ(std::ranges::count(host.streams, 150, LevelOf), 1);
  EXPECT_EQ(post.timeouts.count(), 0);
}

// Once the timeout callback has returned, the host writes the output no more, so its buffer goes
// back to the encoder with the job rather than staying lent until the service ends.
TEST_F(JobTest, GivesNoStreamWhenTheHostRefusesOrNeverCompletes) {
  const host::SettingOverride hurry("device.clock.shift.ms", "-4950");
  for (const int refuses : {1, 0}) {
    log.Clear();
    PostProcessor post;
    post.work = [&](camera_image_t) { return refuses; };
    TestJob job = Job(kServiceJobDenoise);
    job.settings.area.denoise = post.Area();
    ServiceHost host;
    ASSERT_TRUE(host.Submit(job));
    ASSERT_TRUE(host.released.Await());
    EXPECT_EQ(log.Count("release_buffer: buffer list is empty"), 1);
    const ServiceHost::Proc proc = host.Flush();
    EXPECT_EQ(service_proc_get_total_buf_size(proc.get()), 0u);
    EXPECT_EQ(service_proc_get_pending_job_cnt(proc.get()), 0u);
    host.End();
    EXPECT_EQ(host.delivered.count(), 0);
    EXPECT_EQ(post.timeouts.count(), 1 - refuses);
  }
}

}  // namespace
}  // namespace vxcam::test
