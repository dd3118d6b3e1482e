% A model instance (or the test bench): its path of instance names and the
% outputs its output ports give it.
classdef Block < handle
  properties
    path = '';
    p_outPorts = struct('rec', {}, 'port', {}, 'p_hardware', {});
    p_index = 0;
  end
  methods
    function obj = Block(parent, name)
      if isempty(parent)
        obj.path = name;
      else
        obj.path = [parent.path '/' name];
      end
      obj.p_index = numel(obj.path);
    end
    function GenerateTop(obj, control)
    end
    function AddStandardBlocks(obj)
    end
  end
end
