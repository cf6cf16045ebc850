-- The mixed load: what a crowd of logged-in clients sends, in rough proportion. Most requests
-- are message polls and presence reports, every few a hall reload, now and then a chat
-- message, rarely a task published (which writes to the database). Log-ins are not part of the
-- crowd: each costs a full password hash, so the run script sends them beside it at a member's
-- pace, one after another, and counts their answers itself.
-- wrk -s mixed.lua URL -- POLLER_TOKEN PUBLISHER_TOKEN POLLER_ID TASK_ID TALLY_FILE
-- Every answer this load asks for is a 2xx; TALLY_FILE receives one line per other answer
-- kind ("COUNT STATUS BODY"), and is empty when there was none.

local pollerToken, publisherToken, pollerId, taskId
local form = { ["Content-Type"] = "application/x-www-form-urlencoded" }
local threads = {}
unexpected = {}
tallyFile = nil

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  pollerToken, publisherToken, pollerId, taskId = args[1], args[2], args[3], args[4]
  tallyFile = args[5]
  math.randomseed(os.time() + math.floor(os.clock() * 1000000))
end

function request()
  local r = math.random(1000)
  if r <= 3 then
    return wrk.format("POST", "/task?token=" .. publisherToken, form, "price=99,188&note=mixed load")
  elseif r <= 53 then
    return wrk.format("POST", "/chat?token=" .. publisherToken, form,
      "Content=still there?&Receiver=" .. pollerId .. "&RelateTask=" .. taskId)
  elseif r <= 203 then
    return wrk.format("GET", "/tasks?price=")
  elseif r <= 403 then
    return wrk.format("GET", "/user/update?token=" .. publisherToken)
  else
    return wrk.format("GET", "/get-message?token=" .. pollerToken)
  end
end

function response(status, headers, body)
  if status < 200 or status > 299 then
    local key = status .. " " .. string.sub(body or "", 1, 100):gsub("%s+", " ")
    unexpected[key] = (unexpected[key] or 0) + 1
  end
end

function done(summary, latency, requests)
  local all = {}
  for _, thread in ipairs(threads) do
    for key, count in pairs(thread:get("unexpected") or {}) do
      all[key] = (all[key] or 0) + count
    end
  end
  local timeouts = summary.errors.timeout + summary.errors.connect + summary.errors.read
  if timeouts > 0 then all["time-out or socket error"] = timeouts end
  local file = assert(io.open(threads[1]:get("tallyFile"), "w"))
  for key, count in pairs(all) do file:write(count, " ", key, "\n") end
  file:close()
end
