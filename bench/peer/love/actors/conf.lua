dofile(os.getenv("PEER_COMMON") .. "/conf.lua")
