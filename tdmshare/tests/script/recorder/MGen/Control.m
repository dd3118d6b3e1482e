classdef Control < handle
end
